// The board's line-rate rule, under a clock the test sets: how many bytes of
// a queued answer may have gone by each moment, and how long the serving
// loop may wait before it asks again.
#include "tools/board/pacer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace brunsvoll::board {
namespace {

using namespace std::chrono_literals;

TEST(LineRate, TenBitsAByte) {
  EXPECT_EQ(LineRate(19200), 1920.0);
  EXPECT_EQ(LineRate(115200), 11520.0);
  EXPECT_EQ(LineRate(50), 5.0);
}

// A pipe as the line: the test reads what the pacer wrote.
class Line {
 public:
  Line() { EXPECT_EQ(::pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0); }
  ~Line() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int in() const { return fds_[1]; }
  // The bytes written since the last call.
  std::string Take() {
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds_[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    return got;
  }
  std::size_t Drain() { return Take().size(); }

 private:
  int fds_[2] = {-1, -1};
};

// One moment of a case: `queue` bytes are queued (if any), then the pacer
// sends; by then `sent` bytes in all have gone, and it asks to be called
// again after `wait` ms.
struct Step {
  int at_ms;
  std::size_t queue;
  std::size_t sent;
  int wait;
};

struct PacingCase {
  const char* name;
  bool fast;
  std::vector<Step> steps;
};

// At 19200 baud the line carries 1920 bytes a second: 240 in 125 ms (a
// step whose product is exact in binary).
const PacingCase kPacingCases[] = {
    {"AnIdleLineWaitsForInput", false, {{0, 0, 0, -1}, {500, 0, 0, -1}}},
    {"NothingGoesAtTheMomentOfQueuing", false, {{0, 1024, 0, 1}}},
    {"BytesGoAtTheLineRateUntilTheQueueIsEmpty",
     false,
     {{0, 1024, 0, 1}, {125, 0, 240, 1}, {125, 0, 240, 1}, {250, 0, 480, 1}, {1000, 0, 1024, -1}}},
    {"ALateCallCatchesUpWithinTheBurst", false, {{0, 1024, 0, 1}, {375, 0, 720, 1}}},
    {"BytesQueuedDuringABurstJoinIt",
     false,
     {{0, 1000, 0, 1}, {125, 0, 240, 1}, {250, 500, 480, 1}, {375, 0, 720, 1}}},
    {"ABurstStartsAfreshOnAnEmptyLine",
     false,
     {{0, 100, 0, 1}, {1000, 0, 100, -1}, {10000, 1000, 100, 1}, {10125, 0, 340, 1}}},
    {"FastSendsEverythingAtOnce", true, {{0, 1024, 1024, -1}, {0, 3000, 4024, -1}}},
};

void PrintTo(const PacingCase& c, std::ostream* os) { *os << c.name; }

class Pacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, FollowsTheLineRate) {
  const PacingCase& c = GetParam();
  Line line;
  Pacer pacer(c.fast, LineRate(19200));
  const auto start = Pacer::Clock::time_point{} + 1h;
  std::size_t sent = 0;
  for (const Step& step : c.steps) {
    const auto now = start + std::chrono::milliseconds(step.at_ms);
    pacer.Queue(std::vector<std::uint8_t>(step.queue, 0x5A), now);
    const int wait = pacer.Send(line.in(), now);
    sent += line.Drain();
    EXPECT_EQ(sent, step.sent) << "at " << step.at_ms << " ms";
    EXPECT_EQ(wait, step.wait) << "at " << step.at_ms << " ms";
  }
}

std::string CaseName(const ::testing::TestParamInfo<PacingCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Pacer, Pacing, ::testing::ValuesIn(kPacingCases), CaseName);

TEST(Pacer, AFullLineKeepsWhatItCouldNotTakeAndAsksAgainSoon) {
  Line line;
  const int capacity = ::fcntl(line.in(), F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const auto bytes = static_cast<std::size_t>(capacity) + 1000;
  Pacer pacer(true, LineRate(19200));
  const auto now = Pacer::Clock::time_point{} + 1h;
  pacer.Queue(std::vector<std::uint8_t>(bytes, 0x5A), now);
  EXPECT_EQ(pacer.Send(line.in(), now), 5);
  EXPECT_EQ(pacer.Waiting(), 1000u);
  EXPECT_EQ(line.Drain(), static_cast<std::size_t>(capacity));
  EXPECT_EQ(pacer.Send(line.in(), now), -1);
  EXPECT_EQ(pacer.Waiting(), 0u);
  EXPECT_EQ(line.Drain(), 1000u);
}

TEST(Pacer, BytesGoOutInTheOrderTheyWereQueued) {
  Line line;
  Pacer pacer(false, LineRate(19200));
  const auto start = Pacer::Clock::time_point{} + 1h;
  std::vector<std::uint8_t> want(600);
  for (std::size_t i = 0; i < want.size(); ++i) want[i] = static_cast<std::uint8_t>(i * 7);
  pacer.Queue(std::span(want).first(400), start);
  pacer.Queue(std::span(want).subspan(400), start + 50ms);
  std::string got;
  for (int ms = 0; ms <= 500; ms += 30) {
    pacer.Send(line.in(), start + std::chrono::milliseconds(ms));
    got += line.Take();
  }
  EXPECT_EQ(got, std::string(want.begin(), want.end()));
}

}  // namespace
}  // namespace brunsvoll::board
