// The input taken ahead while acquisition runs: a pseudo-terminal's far end
// writes, the taking thread (or a tick, without it) takes, the handlers take
// out in order.
#include "serial/pending_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "board.h"
#include "serial/port.h"
#include "serial/reception.h"
#include "serial/tty_line.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;

// Each test gets a fresh pseudo-terminal and a line on its near end, while the board plays the far
// end.
class PendingInputTest : public ::testing::Test {
 protected:
  // The line's initializer uses the board's name, so board must stay declared before line: members
  // are built in the order of their declaration.
  PendingInputTest() : line(PosixPorts(), Opened(board.name()), termios{}) {}
  static int Opened(const std::string& name) {
    const int fd = PosixPorts().Open(name).value;
    PosixPorts().SetNonBlocking(fd);
    return fd;
  }
  // Waits until `pending` holds `count` bytes (or a second has passed).
  static bool Holds(const PendingInput& pending, std::size_t count) {
    // 200 rounds of 5 ms make the second. The final test is for equality, so a buffer that went
    // past the count fails too.
    for (int i = 0; i < 200 && pending.Count() < count; ++i) std::this_thread::sleep_for(5ms);
    return pending.Count() == count;
  }
  static std::string TakeAll(PendingInput& pending, std::size_t piece) {
    std::string all;
    std::vector<std::uint8_t> buf(piece);
    // Take returns how many bytes it put into buf, and 0 once nothing is left. Only those n bytes
    // are appended, since a short last piece leaves older bytes behind it in buf.
    for (std::size_t n; (n = pending.Take(buf)) > 0;) all.append(buf.begin(), buf.begin() + n);
    return all;
  }
  Board board;
  TtyLine line;
};

TEST_F(PendingInputTest, TheThreadTakesWhatComesAndTheHandlersTakeItOutInOrder) {
  PendingInput pending;
  pending.Start(line);
  EXPECT_TRUE(pending.Taking());
  const std::string stream = Stream(100000, 5);
  // More than a pseudo-terminal's queue holds: the thread takes as it comes.
  for (std::size_t at = 0; at < stream.size(); at += 10000)
    board.Send(std::string_view(stream).substr(at, 10000));
  // All 100000 bytes must be held before the first is taken out, so the default bound has to be at
  // least that large.
  ASSERT_TRUE(Holds(pending, stream.size()));
  pending.Stop();
  EXPECT_FALSE(pending.Taking());
  EXPECT_TRUE(TakeAll(pending, 4096) == stream);
  EXPECT_FALSE(pending.TakeFailure());
}

TEST_F(PendingInputTest, AFullBufferStopsTheTakingUntilRoomIsMade) {
  PendingInput pending(1000);
  pending.Start(line);
  const std::string stream = Stream(3000, 8);
  board.Send(stream);
  ASSERT_TRUE(Holds(pending, 1000)) << "no more than its bound";
  // Gives the thread time to overrun its bound, should it go on taking with 2000 bytes still to
  // come.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pending.Count(), 1000u);
  std::vector<std::uint8_t> piece(600);
  // Taking 600 leaves 400, so the thread has to fetch exactly 600 more to reach 1000 again.
  ASSERT_EQ(pending.Take(piece), 600u);
  std::string all(piece.begin(), piece.end());
  ASSERT_TRUE(Holds(pending, 1000)) << "the room made is filled again";
  pending.Stop();
  // After the 600 bytes above, 2400 are left: 1000 in the buffer and 1400 still to be taken from
  // the line. If each look fills the buffer, rounds of 1000, 1000 and 400 finish the stream, and
  // the limit of five leaves room for shorter looks while keeping a loss from looping forever.
  for (int i = 0; i < 5 && all.size() < stream.size(); ++i) {
    all += TakeAll(pending, 700);
    EXPECT_EQ(pending.Count(), 0u);
    pending.TakeNow(line);  // what the line still holds, up to the bound
    EXPECT_LE(pending.Count(), 1000u);
  }
  EXPECT_TRUE(all == stream) << all.size() << " of " << stream.size() << " bytes, in order";
}

TEST_F(PendingInputTest, WithoutTheThreadATickTakesWhatWaitsNow) {
  PendingInput pending;
  board.Send("abc");
  std::this_thread::sleep_for(20ms);
  pending.TakeNow(line);
  // A piece of 2 splits the three bytes into "ab" and "c", so the order must hold across calls.
  EXPECT_EQ(TakeAll(pending, 2), "abc");
  pending.TakeNow(line);
  EXPECT_EQ(pending.Count(), 0u);
  EXPECT_FALSE(pending.TakeFailure()) << "nothing waiting is no failure";
  pending.Start(NoPort());
  EXPECT_FALSE(pending.Taking()) << "no port, no taking";
}

TEST_F(PendingInputTest, AHangUpEndsTheTakingAndIsReportedOnceTheBytesBeforeItAreOut) {
  PendingInput pending;
  pending.Start(line);
  board.Send("xyz");
  ASSERT_TRUE(Holds(pending, 3));
  board.Unplug();
  // The thread notices the hang-up in its own time, so the test waits up to a second for it to
  // end.
  for (int i = 0; i < 200 && pending.Taking(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(pending.Taking()) << "the taking ends at the failure";
  EXPECT_FALSE(pending.TakeFailure()) << "not while bytes from before it wait";
  EXPECT_EQ(TakeAll(pending, 4096), "xyz");
  EXPECT_TRUE(pending.TakeFailure());
  EXPECT_FALSE(pending.TakeFailure()) << "reported once";
  // The line is still hung up, so a fresh look meets the failure again and sets a new report.
  pending.TakeNow(line);
  EXPECT_TRUE(pending.TakeFailure()) << "and again by the next look";
}

TEST(InputLost, APseudoTerminalKeepsNoCountsAndSaysNothing) {
  Board board;
  const int fd = PosixPorts().Open(board.name()).value;
  ASSERT_GE(fd, 0);
  EXPECT_EQ(PosixPorts().InputLost(fd), std::nullopt);
  EXPECT_EQ(PosixPorts().InputLost(-1), std::nullopt);
  TtyLine line(PosixPorts(), fd, termios{});
  // The port gives no count at all, and the difference since the restart must then come out as 0
  // and not as a loss.
  LostInput lost;
  lost.Restart(line);
  EXPECT_EQ(lost.Since(line), 0u);
}

}  // namespace
}  // namespace brunsvoll::testing
