// What brunsvoll-sweep runs and judges, against brunsvoll-board processes:
// suites named by a built-in frame, by any seed, and refused with their line;
// the high bits of the answer words; built-in frames that a board answering
// zeros cannot pass.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "board_process.h"
#include "campaign/frames.h"
#include "sweep_process.h"

namespace brunsvoll::testing {
namespace {

struct SuiteCase {
  std::vector<std::string> suites;
  std::string suite_file;  // written as x.suite when not empty
  int status;
  std::string says;  // in standard error, or in the summary
  int transformed;
};

TEST(SweepSuites, BuiltinFramesAndEverySeedAreSuitesAndALineWithANulIsRefused) {
  const SuiteCase cases[] = {
      // A built-in frame's name alone, on the command line or in a suite file.
      {{"constant-255", "impulse-7-512"}, "", 0, "impulse-7-512  PORT  PASS", 2},
      {{"x.suite"}, "cos-3-16 tolerance 32\nrandom-7-3\n", 0, "random-7-3  PORT  PASS", 2},
      // Every unsigned 64-bit seed, and none beyond.
      {{"random:3:18446744073709551615"}, "", 0, "random-18446744073709551615-2  PORT  PASS", 3},
      {{"random:2:0012"}, "", 0, "random-12-1  PORT  PASS", 2},
      {{"random:3:18446744073709551616"},
       "",
       2,
       "brunsvoll-sweep: random needs random:N:SEED, N from 1 to 100000000 and SEED a whole "
       "number from 0 to 18446744073709551615, not random:3:18446744073709551616",
       0},
      // A NUL byte in a line: the line is refused by its number, and the
      // message is whole.
      {{"x.suite"},
       std::string("# two suites\nimpulses\nframes/\0 tolerance 3\n", 42),
       2,
       "brunsvoll-sweep: x.suite: line 3: holds a NUL byte (at column 8), which no suite's name "
       "can hold\n",
       0},
      {{"x.suite"}, std::string("constant\0\n", 10), 2, "x.suite: line 1: holds a NUL byte", 0},
  };
  const auto constant_1 = campaign::FrameByName("constant-1");
  for (const SuiteCase& c : cases) {
    TempDir dir, board_dir;
    BoardProcess board(board_dir, {"--no-link", "--fast"});
    // A folder the refused line names, with a frame that would pass.
    ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
    dir.Write("frames/one.bin", std::string(constant_1->begin(), constant_1->end()));
    if (!c.suite_file.empty()) dir.Write("x.suite", c.suite_file);
    std::vector<std::string> args{"--port", board.Port()};
    args.insert(args.end(), c.suites.begin(), c.suites.end());
    args.insert(args.end(), {"--report", "out"});
    const auto r = Sweep(dir, args);
    const std::string shown = ::testing::PrintToString(c.suites) + " " + c.suite_file;
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
    std::string says = c.says;
    if (const auto at = says.find("PORT"); at != std::string::npos)
      says.replace(at, 4, board.Port());
    EXPECT_NE((r.err + ReadFile(dir / "out/summary.txt")).find(says), std::string::npos)
        << shown << "\n"
        << r.err;
    EXPECT_EQ(Transformed(board_dir), c.transformed) << shown;
  }
}

struct HighBitsCase {
  std::vector<std::string> board;
  int status;
  // Every frame line holds it (with PORT for the board's port).
  std::string every_line;
  std::string constant_1;  // the line of constant-1 holds it
  bool bit_exact;          // every frame's answer is the reference's, value for value
};

TEST(SweepHighBits, ASignExtendingBoardPassesAndHighBitsOnOtherValuesFailTheFrame) {
  const HighBitsCase cases[] = {
      {{}, 0, "  PORT  PASS  ", "bit-exact yes  diagnosis: none", true},
      // A sign extension is read as the value it extends, in the check and
      // in the comparison with the reference alike.
      {{"--high-bits", "sign"}, 0, "  PORT  PASS  ", "bit-exact yes  diagnosis: none", true},
      // 0xFFFC0000 for 0: every non-negative value carries stray high bits.
      {{"--high-bits", "ones"},
       1,
       "  PORT  FAIL  ",
       "diagnosis: 256 words with bits 31..18 neither zero nor copies of bit 17 (the first at "
       "bin 0 re: FFFC0080); fault: ",
       false},
      // One high bit of one word.
      {{"--flip-bit", "5:re:20"},
       1,
       "  PORT  FAIL  ",
       "diagnosis: 1 word with bits 31..18 neither zero nor copies of bit 17 (the first at bin 5 "
       "re: 00100000); fault: flip-bit: the answer is the reference with: bit 20 of bin 5's real "
       "word",
       false},
  };
  for (const HighBitsCase& c : cases) {
    TempDir dir, board_dir;
    std::vector<std::string> board_args{"--no-link", "--fast"};
    board_args.insert(board_args.end(), c.board.begin(), c.board.end());
    BoardProcess board(board_dir, board_args);
    const std::string shown = ::testing::PrintToString(c.board);
    ASSERT_FALSE(board.Port().empty()) << shown << ReadFile(board_dir / "err");
    const auto r = Sweep(
        dir, {"--port", board.Port(), "impulses", "constant", "random:20:1", "--report", "out"});
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
    std::string every = c.every_line;
    every.replace(every.find("PORT"), 4, board.Port());
    const auto lines = FrameLines(ReadFile(dir / "out/summary.txt"));
    ASSERT_EQ(lines.size(), 92u) << shown;
    for (const std::string& line : lines) {
      EXPECT_NE(line.find(every), std::string::npos) << line;
      if (c.bit_exact) {
        EXPECT_NE(line.find("  bit-exact yes  "), std::string::npos) << line;
      }
    }
    bool found = false;
    for (const std::string& line : lines)
      if (line.starts_with("constant-1  ")) {
        found = true;
        EXPECT_NE(line.find(c.constant_1), std::string::npos) << shown << "\n" << line;
      }
    EXPECT_TRUE(found);
  }
}

TEST(SweepBuiltinFrames, NoBuiltinFramePassesABoardThatAnswersZeros) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast", "--zeros"});
  ASSERT_FALSE(board.Port().empty()) << ReadFile(board_dir / "err");
  const auto r = Sweep(dir, {"--port", board.Port(), "impulses", "harmonics", "constant", "edges",
                             "random:20:1", "--report", "out"});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string summary = ReadFile(dir / "out/summary.txt");
  for (const std::string& line : FrameLines(summary))
    EXPECT_EQ(line.find("  PASS  "), std::string::npos) << line;
  EXPECT_EQ(Totals(summary),
            "totals: 357 frames, 0 passed, 353 failed, 0 no answer, 4 out of range, 0 skipped");
}

}  // namespace
}  // namespace brunsvoll::testing
