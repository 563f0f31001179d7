// Input the port lost while a frame's answer came, in the campaign's results
// and every part of its report, read as their consumers read them (junit.xml
// by python3-junitparser). The board is the real one on a pseudo-terminal;
// only the driver's count of lost input is the test's (LosingPorts), as a
// pseudo-terminal keeps none and cannot overrun.
#include <gtest/gtest.h>

#include <sstream>

#include "board_process.h"
#include "campaign/campaign.h"
#include "losing_ports.h"
#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

using campaign::FrameResult;
using campaign::Verdict;

// What RunCampaign returns, together with the results it handed to the callback, in the order they
// came.
struct CampaignRun {
  campaign::CampaignOutcome outcome;
  std::vector<FrameResult> results;
};

// The seven frames of the built-in suite "constant" through `port`.
CampaignRun RunConstant(PortLayer& ports, const std::string& port, const std::string& report) {
  campaign::CampaignRequest request;
  request.suites = {"constant"};
  // One port means one frame at a time in the suite's order, so results[i] is the frame of write
  // i, which loss_at_write counts from 0.
  request.ports = {port};
  request.report = report;
  CampaignRun run;
  run.outcome = campaign::RunCampaign(
      request, ports, [&](const FrameResult& r) { run.results.push_back(r); }, {}, nullptr);
  return run;
}

// A newline at the end of the text gives no extra empty line, so a table of seven frames and a
// heading counts as exactly eight lines.
std::vector<std::string> Lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of junit.xml's cases that say "input lost", as junitparser
// reads them.
std::string JunitSays(const TempDir& dir) {
  // The script is given the words to look for and prints a line starting with "said " for each
  // place it finds them. Its other output is dropped below.
  const auto r = RunProcess({"/usr/bin/python3", JUNIT_COUNTS, dir / "out/junit.xml", "input lost"},
                            "", dir.path());
  // A file the parser cannot read would otherwise look like a report that says nothing, which is
  // what one of the tests expects.
  EXPECT_EQ(r.status, 0) << r.err;
  std::string said;
  for (const std::string& line : Lines(r.out))
    if (line.starts_with("said ")) said += line + "\n";
  return said;
}

constexpr char kLost3[] = "input lost while the answer came: 3 overruns";

// Follows one loss through the results, the summary, the table, junit.xml and the page. The board
// answers correctly, so a verdict other than a pass could come only from the loss being counted
// against the frame.
TEST(CampaignLostInput, AnAnswerThatLostInputKeepsItsVerdictAndEveryReportSaysIt) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  LosingPorts ports;
  // The driver's count runs on from before the campaign, so a frame's loss is the difference over
  // its own answer. Here the count stands at 7 for the first frame, which lost 0, and reaches 10
  // during the second, which lost 3.
  ports.lost = 7;                  // lost before the campaign: no frame's loss
  ports.loss_at_write = {{1, 3}};  // while the second frame's answer came
  const CampaignRun run = RunConstant(ports, board.Port(), dir / "out");
  ASSERT_EQ(run.results.size(), 7u);
  for (std::size_t i = 0; i < run.results.size(); ++i) {
    EXPECT_EQ(run.results[i].verdict, Verdict::kPass) << i;
    // 0 and an empty optional differ: 0 means the port counts and nothing was lost, empty means
    // the port keeps no count.
    EXPECT_EQ(run.results[i].input_lost, std::optional<std::uint64_t>(i == 1 ? 3 : 0)) << i;
  }
  EXPECT_EQ(run.outcome.status, campaign::CampaignStatus::kPassed) << "lost input fails nothing";
  const std::string second = run.results[1].name;

  const std::vector<std::string> summary = Lines(ReadFile(dir / "out/summary.txt"));
  ASSERT_GE(summary.size(), 8u);
  for (std::size_t i = 1; i <= 7; ++i) {
    if (i == 2)
      EXPECT_TRUE(summary[i].ends_with("  diagnosis: none  " + std::string(kLost3))) << summary[i];
    else
      EXPECT_EQ(summary[i].find("input lost"), std::string::npos) << summary[i];
  }

  const std::vector<std::string> csv = Lines(ReadFile(dir / "out/results.csv"));
  // The heading and seven frames. csv[0] is the heading, so csv[2] is the second frame.
  ASSERT_EQ(csv.size(), 8u);
  EXPECT_EQ(csv[0],
            "frame,port,verdict,max_error,bin,part,rms,sqnr_db,bit_exact,diagnosis,seconds,"
            "input_lost,since_last,first_failed");
  EXPECT_TRUE(csv[2].starts_with(second + "," + board.Port() + ",PASS,")) << csv[2];
  // Before the history's two columns, empty here.
  EXPECT_TRUE(csv[2].ends_with(",3,,")) << csv[2];
  EXPECT_TRUE(csv[1].ends_with(",0,,")) << "counted, nothing lost: " << csv[1];

  // The whole text is compared, so the loss must appear once, as output of the passing case, with
  // no failure entry and no mention in another case.
  EXPECT_EQ(JunitSays(dir), "said constant/" + second + " output: " + kLost3 + "\n");

  const std::string page = ReadFile(dir / "out/report.html");
  EXPECT_NE(page.find("<th>input lost</th><th>since last</th>"), std::string::npos);
  // The cell after the count is the empty "since last" one. Taking both ties the 3 to its column,
  // where a lone 3 might be found elsewhere in the page.
  EXPECT_NE(page.find("<td>3</td><td></td>"), std::string::npos) << "the count in its row";
}

// With a frame that fails anyway, the loss has to stand beside the failure, since whoever reads
// the failure needs to know that bytes went missing.
TEST(CampaignLostInput, AFailingAnswerThatLostInputSaysItInItsFailure) {
  TempDir dir, board_dir;
  // The fault is in the board's answer itself, so the frame fails with or without the loss that
  // the port reports.
  BoardProcess board(board_dir, {"--no-link", "--fast", "--flip-bit", "37:im:12"});
  LosingPorts ports;
  ports.loss_at_write = {{2, 1}};
  const CampaignRun run = RunConstant(ports, board.Port(), dir / "out");
  ASSERT_EQ(run.results.size(), 7u);
  EXPECT_EQ(run.results[2].verdict, Verdict::kFail) << "the flipped bit's verdict";
  EXPECT_EQ(run.results[2].input_lost, 1u);
  const std::string third = run.results[2].name;
  const std::string lost = "input lost while the answer came: 1 overruns";
  // A failing case says it twice, in the failure and in the output, where the passing case above
  // had the output alone.
  EXPECT_EQ(JunitSays(dir), "said constant/" + third + " failure: " + lost + "\nsaid constant/" +
                                third + " output: " + lost + "\n");
  const std::string page = ReadFile(dir / "out/report.html");
  // The page's anchors count from 1, so results[2] is frame-3.
  EXPECT_NE(page.find("<p><a href=\"#frame-3\">" + third + "</a>: " + lost + "</p>"),
            std::string::npos)
      << "in its group's section";
  EXPECT_NE(ReadFile(dir / "out/summary.txt").find("  " + lost + "\n"), std::string::npos);
}

// PosixPorts on a pseudo-terminal has no count to read. The reports must then stay silent and not
// claim that nothing was lost.
TEST(CampaignLostInput, APortWithoutCountsSaysNothingAndLeavesTheColumnEmpty) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  const CampaignRun run = RunConstant(PosixPorts(), board.Port(), dir / "out");
  ASSERT_EQ(run.results.size(), 7u);
  for (const FrameResult& r : run.results) EXPECT_EQ(r.input_lost, std::nullopt) << r.name;
  const std::vector<std::string> csv = Lines(ReadFile(dir / "out/results.csv"));
  ASSERT_EQ(csv.size(), 8u);
  for (std::size_t i = 1; i < csv.size(); ++i) EXPECT_TRUE(csv[i].ends_with(",")) << csv[i];
  EXPECT_EQ(ReadFile(dir / "out/summary.txt").find("input lost"), std::string::npos);
  EXPECT_EQ(JunitSays(dir), "");
  // The search is for the start of the sentence and not for the bare words "input lost", which the
  // page also uses as a column heading.
  EXPECT_EQ(ReadFile(dir / "out/report.html").find("input lost while"), std::string::npos);
}

}  // namespace
}  // namespace brunsvoll::testing
