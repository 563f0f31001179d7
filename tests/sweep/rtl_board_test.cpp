// brunsvoll-sweep against brunsvoll-board --rtl, the board's RTL Verilated
// in place of its C++ transform, on a pseudo-terminal as ever: every
// built-in frame bit for bit, the RTL board and the C++ board side by side
// in one campaign, and a fault of the line played on the RTL's answers.
#include <gtest/gtest.h>

#include <map>

#include "sweep_process.h"

namespace brunsvoll::testing {
namespace {

struct Row {
  std::string frame, port, verdict, bit_exact;
};

// results.csv's rows; the columns up to bit_exact hold no comma.
std::vector<Row> Rows(const std::string& csv) {
  std::vector<Row> rows;
  const std::vector<std::string> lines = Lines(csv);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (int n = 0; n < 9; ++n) {
      const std::size_t comma = lines[i].find(',', start);
      f.push_back(lines[i].substr(start, comma - start));
      start = comma + 1;
    }
    rows.push_back({f[0], f[1], f[2], f[8]});
  }
  return rows;
}

TEST(RtlBoard, EveryBuiltInFrameIsAnsweredBitForBitAsTheReferenceAnswersIt) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast", "--rtl"});
  ASSERT_TRUE(board.Running()) << ReadFile(board_dir / "err");
  EXPECT_NE(ReadFile(board_dir / "err").find(", answering with the RTL"), std::string::npos);
  std::vector<std::string> args{"--port", board.Port()};
  args.insert(args.end(), kBuiltInSuites.begin(), kBuiltInSuites.end());
  args.insert(args.end(), {"--report", "out"});
  const auto r = Sweep(dir, args);
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("totals: 357 frames, 352 passed, 0 failed, 0 no answer, 5 out of range"),
            std::string::npos)
      << r.out;
  const std::vector<Row> rows = Rows(ReadFile(dir / "out/results.csv"));
  ASSERT_EQ(rows.size(), 357u);
  for (const Row& row : rows) EXPECT_EQ(row.bit_exact, "yes") << row.frame << ": " << row.verdict;
  EXPECT_EQ(Transformed(board_dir), 357);
  EXPECT_EQ(Entries(board_dir.path()), (std::vector<std::string>{"err", "out"}))
      << "the RTL's ROM folder is gone";
}

TEST(RtlBoard, TheRtlBoardAndTheCppBoardRunSideBySideInOneCampaign) {
  TempDir dir, rtl_dir, cpp_dir;
  BoardProcess rtl(rtl_dir, {"--no-link", "--fast", "--rtl"});
  BoardProcess cpp(cpp_dir, {"--no-link", "--fast"});
  const auto r = Sweep(dir, {"--port", rtl.Port(), "--port", cpp.Port(), "impulses", "constant",
                             "random:20:7", "--report", "out"});
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  std::map<std::string, int> frames;
  for (const Row& row : Rows(ReadFile(dir / "out/results.csv"))) {
    ++frames[row.port];
    EXPECT_EQ(row.verdict, "PASS") << row.frame << " on " << row.port;
    EXPECT_EQ(row.bit_exact, "yes") << row.frame << " on " << row.port;
  }
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_GT(frames[rtl.Port()], 0) << "the RTL board ran frames";
  EXPECT_GT(frames[cpp.Port()], 0) << "the C++ board ran frames";
  EXPECT_EQ(frames[rtl.Port()] + frames[cpp.Port()], 92);
  EXPECT_EQ(Transformed(rtl_dir), frames[rtl.Port()]);
  EXPECT_EQ(Transformed(cpp_dir), frames[cpp.Port()]);
  const std::string summary = ReadFile(dir / "out/summary.txt");
  for (const std::string& port : {rtl.Port(), cpp.Port()})
    EXPECT_NE(summary.find("port " + port + ": " + std::to_string(frames[port]) + " frames"),
              std::string::npos)
        << summary;
}

// A fault of the line acts on the RTL's answer as on the C++ board's, and
// the diagnosis names it; a fault of the C++ board's arithmetic is refused.
TEST(RtlBoard, PlaysTheFaultsOfTheLineAndRefusesThoseOfTheCppArithmetic) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast", "--rtl", "--fault", "little-endian"});
  const auto r = Sweep(dir, {"--port", board.Port(), "random:3:1", "--report", "out"});
  EXPECT_EQ(r.status, 1) << r.err << r.out;
  const std::vector<std::string> lines = FrameLines(ReadFile(dir / "out/summary.txt"));
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines)
    EXPECT_NE(line.find("little-endian"), std::string::npos) << line;

  TempDir refused_dir;
  const ProcessResult refused = RunProcess(
      {BRUNSVOLL_BOARD, "--no-link", "--rtl", "--fault", "round-nearest"}, "", refused_dir.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("brunsvoll-board: --fault round-nearest is a fault of the C++ "
                             "board's own transform, not with --rtl"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.out, "") << "no port made";
}

}  // namespace
}  // namespace brunsvoll::testing
