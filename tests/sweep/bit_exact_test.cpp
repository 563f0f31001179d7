// brunsvoll-sweep --bit-exact, and a suite file line's "bit-exact", against
// a real board whose answers are one unit off the reference fixed-point FFT
// in two bins: within the tolerance, so every frame passes without; with,
// every frame it covers fails, the diagnosis as without. The replay judges
// the kept answers by the same rule.
#include <gtest/gtest.h>

#include "sweep_process.h"

namespace brunsvoll::testing {
namespace {

const std::vector<std::string> kOneUnitOff = {"--no-link", "--fast",  "--nudge",
                                              "5:re:1",    "--nudge", "40:im:-1"};

std::size_t LinesWith(const std::vector<std::string>& lines, const std::string& text) {
  std::size_t n = 0;
  for (const std::string& line : lines) n += line.find(text) != std::string::npos;
  return n;
}

TEST(SweepBitExact, ABoardOneUnitOffInTwoBinsPassesWithoutAndFailsWith) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, kOneUnitOff);
  const ProcessResult plain =
      Sweep(dir, {"--port", board.Port(), "impulses", "constant", "--report", "plain"});
  EXPECT_EQ(plain.status, 0) << plain.err << plain.out;
  const auto passed = FrameLines(ReadFile(dir / "plain/summary.txt"));
  ASSERT_EQ(passed.size(), 72u);
  EXPECT_EQ(LinesWith(passed, "  PASS  "), 72u);
  EXPECT_EQ(LinesWith(passed, "  bit-exact no: 2 of 256 parts differ, the first at bin 5 re"), 72u);

  const ProcessResult strict = Sweep(
      dir, {"--port", board.Port(), "impulses", "constant", "--report", "strict", "--bit-exact"});
  EXPECT_EQ(strict.status, 1) << strict.err;
  const auto failed = FrameLines(ReadFile(dir / "strict/summary.txt"));
  ASSERT_EQ(failed.size(), 72u);
  EXPECT_EQ(LinesWith(failed, "  FAIL  "), 72u);
  for (std::size_t i = 0; i < failed.size(); ++i) {
    // The same figures and diagnosis as without; only the verdict differs.
    std::string same = passed[i];
    same.replace(same.find("  PASS  "), 8, "  FAIL  ");
    EXPECT_EQ(failed[i], same);
  }
  EXPECT_NE(
      ReadFile(dir / "strict/junit.xml").find("message=\"FAIL not bit-exact (the check: PASS"),
      std::string::npos);

  // The kept answers replayed: by the tolerance alone they pass, bit-exact
  // they fail again.
  board.Stop();
  EXPECT_EQ(Sweep(dir, {"--replay", "strict"}).status, 0);
  const ProcessResult replayed = Sweep(dir, {"--replay", "strict", "--bit-exact"});
  EXPECT_EQ(replayed.status, 1);
  EXPECT_EQ(LinesWith(Lines(replayed.out), "  FAIL  "), 72u);
}

TEST(SweepBitExact, ASuiteFileLineAsksForItForItsFramesAlone) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, kOneUnitOff);
  dir.Write("nightly.suite",
            "# the RTL must be the reference bit for bit\nconstant bit-exact\nimpulses\n");
  const ProcessResult r = Sweep(dir, {"--port", board.Port(), "nightly.suite", "--report", "out"});
  EXPECT_EQ(r.status, 1) << r.err;
  const auto lines = FrameLines(ReadFile(dir / "out/summary.txt"));
  ASSERT_EQ(lines.size(), 72u);
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_NE(lines[i].find(i < 7 ? "  FAIL  " : "  PASS  "), std::string::npos) << lines[i];
}

}  // namespace
}  // namespace brunsvoll::testing
