// How long a campaign takes: the frames of its suites, their time on the
// line, and the time left from the pace so far.
#include "campaign/estimate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "campaign/frames.h"
#include "tempdir.h"

namespace brunsvoll::campaign {
namespace {

using testing::TempDir;

TEST(RunTime, AFrameTakesItsBytesAndTheAnswersAtTenBitsAByteAndTheTimeOutIsTwiceThat) {
  for (const std::uint32_t baud : {1200u, 19200u, 115200u, 921600u}) {
    const double line = FrameLineSeconds(baud);
    EXPECT_DOUBLE_EQ(line, (521.0 + 1024.0) * 10 / baud) << baud;
    // The runner waits twice the line time and a quarter of a second.
    EXPECT_EQ(AnswerTimeout(baud).count(), static_cast<long long>((2 * line + 0.25) * 1000))
        << baud;
  }
  const struct {
    FrameCount count;
    std::size_t ports;
    double seconds;
  } cases[] = {
      {{10, 10}, 1, 10 * FrameLineSeconds(19200)},
      {{10, 4}, 1, 4 * FrameLineSeconds(19200)},   // the frames not sent take no line time
      {{10, 10}, 4, 3 * FrameLineSeconds(19200)},  // the busiest of four boards runs 3
      {{0, 0}, 2, 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(RunSeconds(c.count, 19200, c.ports), c.seconds)
        << c.count.sent << " frames on " << c.ports;
}

TEST(RunTime, DurationsAndTheTimeLeftAsTheSweepShowsThem) {
  const std::pair<double, const char*> durations[] = {
      {0, "0 s"},
      {0.4, "0 s"},
      {0.6, "1 s"},
      {59.4, "59 s"},
      {59.6, "1 min 0 s"},
      {271.18, "4 min 31 s"},
      {3599.4, "59 min 59 s"},
      {3600, "1 h 0 min"},
      {13434, "3 h 44 min"},
      {-5, "0 s"},
  };
  for (const auto& [seconds, text] : durations) EXPECT_EQ(DurationText(seconds), text) << seconds;

  Progress p;
  p.total = 300;
  EXPECT_EQ(TimeLeftText(p), "") << "no pace before the first result";
  p.done = 120;
  p.elapsed = std::chrono::seconds(96);  // 0.8 s a frame, 180 frames left
  EXPECT_EQ(TimeLeftText(p), "2 min 24 s");
  p.done = 300;
  EXPECT_EQ(TimeLeftText(p), "0 s");
}

TEST(RunEstimate, CountsTheSuitesAsTheRunWouldAndSaysWhyItCannot) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
  const auto frame = FrameByName("cos-1-1000");
  dir.Write("frames/a.bin", std::string(frame->begin(), frame->end()));
  dir.Write("frames/b.bin", std::string(frame->begin(), frame->end()));
  dir.Write("frames/broken.bin", "\x33");
  dir.Write("nightly.suite", "constant\nframes tolerance 32\nframes/a.bin\n");
  dir.Write("loop.suite", "loop.suite\n");
  const std::size_t edges = EdgeNames().size();
  const struct {
    std::vector<std::string> suites;
    std::string text;  // the whole line, or the start of an error
    std::size_t frames, sent;
  } cases[] = {
      {{"constant"}, "7 frames, about 6 s at 19200 baud", 7, 7},
      {{"constant", "edges"},
       std::to_string(7 + edges) + " frames, about " + DurationText((7.0 + edges) * 0.8046875) +
           " at 19200 baud",
       7 + edges,
       7 + edges},
      {{"random:1:1"}, "1 frame, about 1 s at 19200 baud", 1, 1},
      {{"frames"}, "3 frames (1 skipped: not frames), about 2 s at 19200 baud", 3, 2},
      {{"nightly.suite"}, "11 frames (1 skipped: not frames), about 8 s at 19200 baud", 11, 10},
      {{}, "no suite given", 0, 0},
      {{"constant", "impulse"}, "no built-in suite is called impulse", 0, 0},
      {{"missing/"}, "cannot read " + dir / "missing/", 0, 0},
      {{"loop.suite"}, dir / "loop.suite: suite files name each other more than 8 deep", 0, 0},
  };
  for (const auto& c : cases) {
    RunEstimate estimate(dir.path(), 19200);
    const std::string text = estimate.Text(c.suites);
    EXPECT_EQ(text.substr(0, c.text.size()), c.text) << ::testing::PrintToString(c.suites);
    EXPECT_EQ(estimate.count().frames, c.frames) << c.text;
    EXPECT_EQ(estimate.count().sent, c.sent) << c.text;
  }
}

// While the dialog is open each suite word is read once: a folder's files are
// not read again at every key typed in another word.
TEST(RunEstimate, ReadsEachSuiteOnceAndSharesTheFramesOverThePorts) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
  const auto frame = FrameByName("cos-1-1000");
  dir.Write("frames/a.bin", std::string(frame->begin(), frame->end()));
  RunEstimate estimate(dir.path(), 19200, 2);
  EXPECT_EQ(estimate.Text({"frames"}), "1 frame, about 1 s at 19200 baud");
  dir.Write("frames/b.bin", std::string(frame->begin(), frame->end()));
  EXPECT_EQ(estimate.Text({"frames", "random:40:2"}), "41 frames, about 17 s at 19200 baud")
      << "the folder as first read; 41 frames shared by two boards: 21 on the busier";
  EXPECT_EQ(RunEstimate(dir.path(), 19200).Text({"frames"}), "2 frames, about 2 s at 19200 baud")
      << "a new dialog reads it again";
}

}  // namespace
}  // namespace brunsvoll::campaign
