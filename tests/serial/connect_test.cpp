// "Connect" step by step on pseudo-terminals, the steps a pseudo-terminal
// never fails made to fail by a layer that passes everything else on.
#include "serial/connect.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "board.h"
#include "failing_ports.h"
#include "tempdir.h"

namespace brunsvoll {
namespace {

using namespace std::chrono_literals;
using testing::Board;
using testing::FailingPorts;
using testing::kConnectSteps;
using testing::TempDir;

TEST(Connect, AFailedStepClosesWhatItOpenedAndARetrySucceeds) {
  Board board;
  for (const auto& s : kConnectSteps) {
    EXPECT_STREQ(ConnectFailureText(s.step), s.text) << s.name;
    FailingPorts ports;
    ports.fail = s.step;
    int handle = -1;
    termios dcb{};
    dcb.c_cc[VMIN] = 99;
    EXPECT_EQ(Connect(ports, board.name(), handle, dcb), s.step) << s.name;
    EXPECT_EQ(handle, -1) << s.name;
    EXPECT_EQ(dcb.c_cc[VMIN], 99) << "com_dcb changes only with a connection: " << s.name;
    EXPECT_EQ(ports.opened, ports.closed) << s.name;
    EXPECT_EQ(ports.opened.size(), s.step == ConnectStep::kOpen ? 0u : 1u) << s.name;
    int on = -1;
    ASSERT_EQ(ioctl(board.line(), TIOCGEXCL, &on), 0);
    EXPECT_EQ(on, 0) << "not left in exclusive mode: " << s.name;

    // The retry opens the same port.
    EXPECT_EQ(Connect(ports, board.name(), handle, dcb), std::nullopt) << s.name;
    ASSERT_GE(handle, 0);
    ports.Close(handle);
  }
}

TEST(Connect, ASecondConnectKeepsTheOpenPortUnlessTheNewOneIsUp) {
  Board a, b;
  FailingPorts ports;
  int handle = -1;
  termios dcb{};
  ASSERT_EQ(Connect(ports, a.name(), handle, dcb), std::nullopt);
  const int on_a = handle;

  // Failures, whichever step: the connection to a stays, and so does its
  // lock.
  EXPECT_EQ(Connect(ports, "/dev/null", handle, dcb), ConnectStep::kGetSettings);
  ports.fail = ConnectStep::kTimeoutCheck;
  EXPECT_EQ(Connect(ports, b.name(), handle, dcb), ConnectStep::kTimeoutCheck);
  EXPECT_EQ(handle, on_a);
  EXPECT_EQ(ports.closed.count(on_a), 0u);
  EXPECT_EQ(PosixPorts().Open(a.name()).value, -1);
  const std::string probe = "still here";
  EXPECT_EQ(
      ports
          .Write(handle, {reinterpret_cast<const std::uint8_t*>(probe.data()), probe.size()}, 200ms)
          .value,
      probe.size());
  EXPECT_EQ(a.Take(probe.size(), 1s), probe);

  // A port that comes up replaces the old one, which is closed and free.
  ASSERT_EQ(Connect(ports, b.name(), handle, dcb), std::nullopt);
  EXPECT_NE(handle, -1);
  EXPECT_EQ(ports.closed.count(on_a), 1u);
  const int reopened = PosixPorts().Open(a.name()).value;
  EXPECT_GE(reopened, 0);
  PosixPorts().Close(reopened);
  EXPECT_EQ(
      ports
          .Write(handle, {reinterpret_cast<const std::uint8_t*>(probe.data()), probe.size()}, 200ms)
          .value,
      probe.size());
  EXPECT_EQ(b.Take(probe.size(), 1s), probe);
  ports.Close(handle);
  EXPECT_EQ(ports.opened, ports.closed) << "nothing leaked";
}

// "Connect" to the port that is open, by its name or another one, after its
// settings changed: the port is closed and opened anew with the settings,
// never refused as held; a reopening that fails leaves it closed and free.
TEST(Connect, ToTheOpenPortReopensIt) {
  Board board;
  TempDir dir;  // the board's second name, as its link COM7 is
  ASSERT_EQ(symlink(board.name().c_str(), (dir / "COM7").c_str()), 0);
  FailingPorts ports;
  int handle = -1;
  termios dcb{};
  ASSERT_EQ(Connect(ports, board.name(), LineSettings{}, handle, dcb).failed, std::nullopt);
  const LineSettings fast{115200, 8, Parity::kNone, 2, FlowControl::kNone};
  ASSERT_EQ(ApplyLineSettings(ports, handle, fast, dcb).error, 0);
  for (const std::string& name : {board.name(), dir / "COM7"}) {
    SCOPED_TRACE(name);
    const std::size_t closed = ports.closed.size();
    const ConnectResult r = Connect(ports, name, fast, handle, dcb);
    EXPECT_EQ(r.failed, std::nullopt) << r.error;
    ASSERT_GE(handle, 0);
    EXPECT_EQ(ports.closed.size(), closed + 1) << "the old descriptor is closed";
    EXPECT_EQ(LineSettingsOf(dcb), fast);
    termios now{};
    ASSERT_TRUE(PosixPorts().GetSettings(board.line(), now));
    EXPECT_EQ(LineSettingsOf(now), fast);
    const std::string probe = "reopened";
    EXPECT_EQ(ports
                  .Write(handle,
                         {reinterpret_cast<const std::uint8_t*>(probe.data()), probe.size()}, 200ms)
                  .value,
              probe.size());
    EXPECT_EQ(board.Take(probe.size(), 1s), probe);
  }
  ports.fail = ConnectStep::kSetSettings;
  EXPECT_EQ(Connect(ports, board.name(), fast, handle, dcb).failed, ConnectStep::kSetSettings);
  EXPECT_EQ(handle, -1) << "closed for the reopening, which failed";
  EXPECT_EQ(ports.opened, ports.closed) << "nothing held";
  const int free_again = PosixPorts().Open(board.name()).value;
  EXPECT_GE(free_again, 0);
  PosixPorts().Close(free_again);
}

TEST(Connect, DisconnectClosesThePortAndFreesIt) {
  Board board;
  FailingPorts ports;
  int handle = -1;
  termios dcb{};
  Disconnect(ports, handle);
  EXPECT_TRUE(ports.closed.empty()) << "no port open: nothing to close";
  ASSERT_EQ(Connect(ports, board.name(), LineSettings{}, handle, dcb).failed, std::nullopt);
  const int open_port = handle;
  Disconnect(ports, handle);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(ports.closed.count(open_port), 1u);
  Disconnect(ports, handle);
  EXPECT_EQ(ports.closed.size(), 1u) << "a second Disconnect closes nothing";
  const int free_again = PosixPorts().Open(board.name()).value;
  EXPECT_GE(free_again, 0);
  PosixPorts().Close(free_again);
}

}  // namespace
}  // namespace brunsvoll
