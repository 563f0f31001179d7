// brunsvoll-board --baud N: its port runs at N, and bytes that arrive while
// the line runs at another rate are dropped and reported, as a real board
// would read them garbled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "board_process.h"
#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;

// Reads the current settings first and changes only the two speeds, so the raw mode set earlier
// stays in force. The first call that fails ends the chain and gives false.
bool SetRate(int fd, speed_t rate) {
  termios t{};
  return tcgetattr(fd, &t) == 0 && cfsetispeed(&t, rate) == 0 && cfsetospeed(&t, rate) == 0 &&
         tcsetattr(fd, TCSANOW, &t) == 0;
}

TEST(BoardBaud, ThePortRunsAtTheRateAndOtherRatesAreDropped) {
  TempDir dir;
  BoardProcess board(dir, {"--no-link", "--echo", "--fast", "--baud", "115200"});
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  // O_NOCTTY keeps the port from becoming the controlling terminal of the test process.
  const int fd = open(board.Port().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios t{};
  // The settings are checked as the board left them, so this must come before the test applies its
  // own.
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B115200);
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
  // Without raw mode the terminal would hold back input until a line feed, and the texts sent here
  // have none. The speed is not touched.
  cfmakeraw(&t);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);

  ASSERT_EQ(write(fd, "at 115200", 9), 9);
  EXPECT_EQ(ReadFor(fd, 9, 2s), "at 115200");

  // A pseudo-terminal carries bytes whatever its rate, so the silence that follows is the board's
  // own doing.
  ASSERT_TRUE(SetRate(fd, B19200));
  ASSERT_EQ(write(fd, "at 19200", 8), 8);
  EXPECT_EQ(ReadFor(fd, 8, 700ms), "") << "nothing heard at the wrong rate";
  std::this_thread::sleep_for(100ms);  // the burst's report follows the quiet
  const std::string log = ReadFile(dir / "err");
  EXPECT_NE(log.find("the line runs at 19200 baud, 8 data bits, no parity, 1 stop bit, no flow "
                     "control, but the board listens at 115200 baud, 8 data bits, no parity, 1 "
                     "stop bit, no flow control: bytes dropped"),
            std::string::npos)
      << log;
  // The count is the whole of "at 19200", 8 bytes.
  EXPECT_NE(log.find("8 bytes dropped at the wrong line settings"), std::string::npos) << log;

  // Back at the board's rate the echo must work again, and be "again" alone: the dropped bytes may
  // not turn up late in front of it.
  ASSERT_TRUE(SetRate(fd, B115200));
  ASSERT_EQ(write(fd, "again", 5), 5);
  EXPECT_EQ(ReadFor(fd, 5, 2s), "again");
  close(fd);
}

TEST(BoardBaud, TakesARateOfNoListAndRefusesWhatIsNoRate) {
  TempDir dir;
  {
    // termios has no B constant for 74880, so this rate cannot come from that list. The inner
    // block ends this board before the other runs start.
    BoardProcess board(dir, {"--no-link", "--baud", "74880"});
    ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
    EXPECT_NE(ReadFile(dir / "err").find(", 74880 baud"), std::string::npos);
  }
  const auto help = RunProcess({BRUNSVOLL_BOARD, "--help"}, "", dir.path());
  EXPECT_NE(help.out.find("--baud N"), std::string::npos);
  const struct {
    const char* name;
    std::vector<std::string> args;
  } refused[] = {
      {"no rate", {BRUNSVOLL_BOARD, "--baud"}},
      {"zero", {BRUNSVOLL_BOARD, "--baud", "0"}},
      {"a word", {BRUNSVOLL_BOARD, "--baud", "fast"}},
      {"below the span", {BRUNSVOLL_BOARD, "--baud", "49"}},
      {"above the span", {BRUNSVOLL_BOARD, "--baud", "4000001"}},
  };
  // A usage error: its reason in one line, then where the options are told
  // (not the whole help).
  for (const auto& r : refused) {
    const auto result = RunProcess(r.args, "", dir.path());
    EXPECT_EQ(result.status, 2) << r.name;
    // rfind from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(result.err.rfind("brunsvoll-board: --baud ", 0), 0u) << r.name << ": " << result.err;
    const std::string try_help = "\nTry 'brunsvoll-board --help' for more information.\n";
    EXPECT_TRUE(result.err.ends_with(try_help)) << r.name << ": " << result.err;
    // The first line feed must be the one that opens try_help, which leaves room for a reason of
    // one line only.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - try_help.size())
        << r.name << ": two lines";
  }
}

}  // namespace
}  // namespace brunsvoll::testing
