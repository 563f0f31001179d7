// report.html of brunsvoll-sweep against brunsvoll-board, rendered by
// headless chromium: the first screen says what failed and why before any
// chart, the frames failing alike make one section, and the chart per frame
// is scaled by the frames that say something of the board.
#include "report_page.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sweep_process.h"

namespace brunsvoll::testing {
namespace {

// A run of the impulses, the constants and the edges (81 frames) against a
// board with `board_args`, and the DOM of its page once its scripts ran.
struct PageRun {
  explicit PageRun(std::vector<std::string> board_args) {
    board_args.insert(board_args.begin(), {"--no-link", "--fast"});
    BoardProcess board(board_dir, board_args);
    result =
        Sweep(dir, {"--port", board.Port(), "impulses", "constant", "edges", "--report", "out"});
    const auto r = Chromium(dir, dir / "out/report.html", "--dump-dom");
    EXPECT_EQ(r.status, 0) << r.err;
    dom = r.out;
  }
  // Where `text` first stands in the DOM (npos: nowhere).
  std::size_t At(const std::string& text) const { return dom.find(text); }

  TempDir dir, board_dir;
  ProcessResult result;
  std::string dom;
};

TEST(SweepReportPage, AFlipBitRunSaysOnItsFirstScreenThat81FramesFailByOneBitInOneSection) {
  PageRun run({"--flip-bit", "37:im:12"});
  ASSERT_EQ(run.result.status, 1) << run.result.err;
  PageScreenshot(run.dir, run.dir / "out/report.html", "report-flip-bit");
  const std::string& dom = run.dom;
  ASSERT_NE(dom.find("data-charts-drawn"), std::string::npos) << dom.substr(0, 3000);
  // The verdict, the suites' totals and the tally, each before the first
  // chart of the page.
  const std::size_t first_chart = run.At("class=\"chart");
  ASSERT_NE(first_chart, std::string::npos);
  for (const char* part : {"id=\"verdict\"", "id=\"suites\"", "id=\"tally\""}) {
    ASSERT_NE(run.At(part), std::string::npos) << part;
    EXPECT_LT(run.At(part), first_chart) << part;
  }
  EXPECT_NE(dom.find(">FAIL: 81 of 81 frames did not pass (81 failed)</p>"), std::string::npos);
  EXPECT_NE(dom.find("<td class=\"t\">edges</td><td>9</td><td>0</td><td>9</td>"), std::string::npos)
      << "the edges' totals: 9 failed";
  const std::size_t tally = run.At("id=\"tally\"");
  const std::string tally_table = dom.substr(tally, dom.find("</table>", tally) - tally);
  EXPECT_EQ(Occurrences(tally_table, "<tr>"), 2u) << "a head and one diagnosis: " << tally_table;
  EXPECT_NE(tally_table.find("<td>81</td>"), std::string::npos) << tally_table;
  EXPECT_NE(tally_table.find("flip-bit: bit 12 of bin 37's imaginary word"), std::string::npos);
  EXPECT_NE(tally_table.find("<a href=\"#frame-1\">impulse-0-1</a>"), std::string::npos)
      << "its first frames, linked to their rows";
  // One section for the 81 frames, and a handful of charts: the two per
  // frame and the section's first frame, drawn; three more on demand.
  EXPECT_EQ(Occurrences(dom, "<section class=\"group\""), 1u);
  EXPECT_LE(Occurrences(dom, "class=\"chart"), 6u);
  EXPECT_NE(dom.find("data-charts=\"3\" data-charts-drawn=\"3\""), std::string::npos);
  // The max error's axis is the judged frames': the errors of about 4096
  // units fill it, and the edges' 4194304 out of range are not on it.
  const std::vector<double> ticks = ValueTicks(dom, "errors-chart");
  ASSERT_FALSE(ticks.empty()) << dom.substr(dom.find("errors-chart"), 3000);
  EXPECT_LT(*std::max_element(ticks.begin(), ticks.end()), 1e5);
  EXPECT_GT(*std::min_element(ticks.begin(), ticks.end()), 1e3);
  EXPECT_NE(dom.find("Left out: 5 frames whose exact transform leaves the 18-bit range"),
            std::string::npos);
}

TEST(SweepReportPage, ACorrectBoardsPageSaysPassAndWhyItsOneUnitImpulsesSqnrSaysNothing) {
  PageRun run({});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  PageScreenshot(run.dir, run.dir / "out/report.html", "report-correct");
  const std::string& dom = run.dom;
  EXPECT_NE(dom.find(">PASS: 76 of 81 frames passed, 5 out of range (not judged)</p>"),
            std::string::npos);
  EXPECT_EQ(Occurrences(dom, "<section class=\"group\""), 0u);
  EXPECT_NE(dom.find("<h2>Failing frames by diagnosis</h2>\n<p>none</p>"), std::string::npos);
  // The one-unit impulses' SQNR: greyed with the check's reason, said once
  // at the top, and left out of the chart.
  EXPECT_EQ(Occurrences(dom, "class=\"sqnr-nothing\""), 7u);
  EXPECT_NE(dom.find("title=\"SQNR below 0 dB: the exact transform of this frame (at most 1.00 in "
                     "any part) is below the resolution of the fixed-point transform"),
            std::string::npos);
  ASSERT_NE(run.At("id=\"sqnr-note\""), std::string::npos);
  EXPECT_LT(run.At("id=\"sqnr-note\""), run.At("class=\"chart"));
  EXPECT_NE(dom.find("7 frames whose SQNR says nothing of the board."), std::string::npos);
  const std::vector<double> sqnr = ValueTicks(dom, "sqnr-chart");
  ASSERT_FALSE(sqnr.empty());
  EXPECT_GE(*std::min_element(sqnr.begin(), sqnr.end()), 0) << "no negative SQNR is drawn";
}

}  // namespace
}  // namespace brunsvoll::testing
