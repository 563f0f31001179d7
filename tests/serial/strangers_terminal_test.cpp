// "Connect" refuses a pseudo-terminal that is a running program's terminal,
// naming the program, and still takes one that is nobody's (the board's).
#include "strangers_terminal.h"

#include <gtest/gtest.h>

#include "board.h"
#include "serial/connect.h"
#include "serial/terminal_owner.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

TEST(StrangersTerminal, ConnectRefusesItNamingItsProgram) {
  StrangersTerminal shell;
  ASSERT_TRUE(shell.Ready()) << "the child took the terminal";
  TempDir dir;
  const std::string link = dir / "COM9";
  ASSERT_EQ(symlink(shell.name().c_str(), link.c_str()), 0);
  // The text is built from the terminal's own name for both rounds, so a connection through the
  // COM9 link must report the terminal it leads to and not the link.
  const std::string text = shell.name() + " is the terminal of sleep (pid " +
                           std::to_string(shell.pid()) + "), not a board";
  for (const std::string& name : {shell.name(), link}) {
    int com_handle = -1;
    termios dcb{};
    const ConnectResult r = Connect(PosixPorts(), name, LineSettings{}, com_handle, dcb);
    // This has to be an ASSERT, since r.failed is dereferenced below.
    ASSERT_EQ(r.failed, ConnectStep::kOpen) << name;
    EXPECT_EQ(com_handle, -1);
    EXPECT_EQ(ConnectFailureText(*r.failed), std::string("Failure to open COM port"));
    EXPECT_EQ(ConnectFailureDetail(r, name, -1), text) << name << ": by its link too";
  }
}

TEST(StrangersTerminal, APseudoTerminalThatIsNobodysIsTaken) {
  Board board;
  // This descriptor serves only the question about the owner; Connect gets the name and opens the
  // line for itself.
  const int fd = PosixPorts().Open(board.name()).value;
  ASSERT_GE(fd, 0);
  EXPECT_EQ(PseudoTerminalOwner(fd), std::nullopt);
  PosixPorts().Close(fd);
  int com_handle = -1;
  termios dcb{};
  EXPECT_FALSE(Connect(PosixPorts(), board.name(), LineSettings{}, com_handle, dcb).failed);
  Disconnect(PosixPorts(), com_handle);
  // A descriptor that is not open has no owner either, so callers get the same empty answer as for
  // a free terminal.
  EXPECT_EQ(PseudoTerminalOwner(-1), std::nullopt);
}

}  // namespace
}  // namespace brunsvoll::testing
