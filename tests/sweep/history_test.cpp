// brunsvoll-sweep --history through the real program against real boards:
// the nights of a build that breaks and is mended, read back by Python's
// sqlite3 module as a user's script reads the documented schema; the page a
// browser draws; the readers --list and --frame; a replay recorded.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <thread>

#include "sweep_process.h"

namespace brunsvoll::testing {
namespace {

// One night: `suites` through a --fast board with `faults` into the history.
ProcessResult Night(const TempDir& dir, const std::string& label,
                    std::vector<std::string> faults = {}, const std::string& report = "") {
  // The board lives only as long as this call, so each night gets a new board process, while the
  // history in `dir` stays and ties the nights together.
  TempDir board_dir;
  // `faults` is the function's own copy, so putting the two common switches in front leaves the
  // caller's list as it was.
  faults.insert(faults.begin(), {"--no-link", "--fast"});
  BoardProcess board(board_dir, faults);
  // Each night names the same nightly.db, which is what gives the next night a run to compare
  // with. A label with a space gives a folder with one: "build 417" reports into "report-build
  // 417".
  return SweepIn(dir, {"--port", board.Port(), "impulses", "constant", "--report",
                       report.empty() ? "report-" + label : report, "--history", "nightly.db",
                       "--label", label});
}

// The lines READ_HISTORY prints for the history, with the runs of `frame` added when one is named.
// A script that fails is noted here, but its lines are still returned, so the caller's comparison
// goes on.
std::vector<std::string> PythonReads(const TempDir& dir, const std::string& frame = "") {
  std::vector<std::string> args = {"/usr/bin/python3", READ_HISTORY, dir / "nightly.db"};
  if (!frame.empty()) args.push_back(frame);
  const ProcessResult r = RunProcess(args, "", dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return Lines(r.out);
}

// The results.csv's two last columns, as Python's csv module reads them.
std::vector<std::string> SinceColumns(const TempDir& dir, const std::string& report) {
  // The header's two names are joined by a comma and each frame's two values by a bar, so an empty
  // first_failed shows as a line that ends in the bar: "new frame|".
  const ProcessResult r = RunProcess({"/usr/bin/python3", "-c",
                                      "import csv,sys\n"
                                      "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                                      "print(','.join(rows[0][-2:]))\n"
                                      "for row in rows[1:]: print(row[-2] + '|' + row[-1])\n",
                                      dir / (report + "/results.csv")},
                                     "", dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return Lines(r.out);
}

// How often `line` stands in `lines`.
std::string SummaryOf(const TempDir& dir, const std::string& report) {
  return ReadFile(dir / (report + "/summary.txt"));
}

// Bin 37, imaginary word, bit 12: the flip moves that value by 2^12 = 4096 units. It lies below
// bit 18, so the word keeps well-formed high bits and fails by its value.
const char kFlip[] = "37:im:12";  // fails all 72 frames of impulses and constant

// The four nights share one history and must run in this order: each is judged against the run
// just before it, so every count below depends on the faults of the night above.
TEST(SweepHistory, ABuildThatBreaksAndIsMendedIsComparedNightByNight) {
  TempDir dir;
  const ProcessResult good = Night(dir, "build 417");
  ASSERT_EQ(good.status, 0) << good.err << good.out;
  // With no earlier run there is nothing to have changed from, so all 72 frames count as new, and
  // none as newly failing or fixed.
  EXPECT_NE(good.out.find("since the last run: none in the history nightly.db; 72 new frames\n"),
            std::string::npos)
      << good.out;
  EXPECT_EQ(Count(SinceColumns(dir, "report-build 417"), "new frame|"), 72u);

  const ProcessResult broken = Night(dir, "build 418", {"--flip-bit", kFlip});
  EXPECT_EQ(broken.status, 1) << broken.err;
  // A pattern and not a plain string, because the start time of build 417 differs from one test
  // run to the next.
  const std::regex since_417(
      "since the last run \\(build 417, 20[0-9-]+T[0-9:]+Z\\): 72 newly failing, 0 fixed, 0 new "
      "frames, 0 with SQNR down by 1 dB or more\n");
  EXPECT_TRUE(std::regex_search(SummaryOf(dir, "report-build 418"), since_417))
      << SummaryOf(dir, "report-build 418");
  EXPECT_TRUE(std::regex_search(broken.out, since_417)) << broken.out;
  const auto columns = SinceColumns(dir, "report-build 418");
  // Stops the test here on an empty file, since the next check reads the first element.
  ASSERT_FALSE(columns.empty());
  EXPECT_EQ(columns[0], "since_last,first_failed");
  EXPECT_EQ(Count(columns, "newly failing|build 418"), 72u);
  // The JUnit text names the run compared with, build 417, where the frames still passed; the
  // first_failed column above names build 418, where they broke.
  const std::string junit = ReadFile(dir / "report-build 418/junit.xml");
  EXPECT_NE(junit.find("newly failing since build 417\ndiagnosis: flip-bit"), std::string::npos);

  // The same fault a second night: the frames fail in both runs, so nothing is newly failing, yet
  // the exit status is still 1 because it follows the verdicts and not the changes.
  const ProcessResult again = Night(dir, "build 419", {"--flip-bit", kFlip});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(SummaryOf(dir, "report-build 419").find(": 0 newly failing, 0 fixed, 0 new frames"),
            std::string::npos);
  EXPECT_EQ(Count(SinceColumns(dir, "report-build 419"), "same|build 418"), 72u)
      << "first_failed stays the run the failures started in";
  // For a failure that goes on, the text names the run it started in, build 418, and drops the
  // word "newly".
  EXPECT_NE(ReadFile(dir / "report-build 419/junit.xml").find("failing since build 418\n"),
            std::string::npos);

  const ProcessResult mended = Night(dir, "build 420");
  EXPECT_EQ(mended.status, 0);
  EXPECT_NE(SummaryOf(dir, "report-build 420").find(": 0 newly failing, 72 fixed, 0 new frames"),
            std::string::npos);
  // Nothing follows the bar: once a frame passes again its first_failed is empty, so a later
  // failure would not inherit build 418.
  EXPECT_EQ(Count(SinceColumns(dir, "report-build 420"), "fixed|"), 72u);

  // A user's script, by the documented schema.
  const auto read = PythonReads(dir, "constant-255");
  // The six last figures of a run line are frames, passed, failed, no_answer, out_of_range and
  // skipped: build 418 reads 72|0|72|0|0|0. Runs 1 and 4 have no "failing" line, as none of their
  // frames failed.
  const std::vector<std::string> want = {
      "schema_version 1",
      "columns runs id started label host ports frames passed failed no_answer out_of_range "
      "skipped finished suites bit_exact sqnr_median seconds replayed program",
      "columns results run position frame suite verdict max_error sqnr_db bit_exact diagnosis "
      "first_failed tolerance port input_lost",
      "run 1 build 417|1|72|72|0|0|0|0",
      "run 2 build 418|1|72|0|72|0|0|0",
      "run 3 build 419|1|72|0|72|0|0|0",
      "run 4 build 420|1|72|72|0|0|0|0",
      "rows 1 72",
      "rows 2 72",
      "rows 3 72",
      "rows 4 72",
      "failing 2 72",
      "failing 3 72",
      "frame 1 PASS|",
      "frame 2 FAIL|build 418",
      "frame 3 FAIL|build 418",
      "frame 4 PASS|",
      "integrity ok"};
  // The whole list is compared in order, so a column added, renamed or moved in the schema fails
  // here, and this list has to change along with it.
  EXPECT_EQ(read, want);
}

TEST(SweepHistory, ThePageOpensWithTheNewlyFailingFramesAndDrawsTheHistory) {
  TempDir dir;
  ASSERT_EQ(Night(dir, "build 417").status, 0);
  ASSERT_EQ(Night(dir, "build 418", {"--flip-bit", kFlip}, "report").status, 1);
  const std::string page = ReadFile(dir / "report/report.html");
  const auto newly = page.find("<h2>Newly failing since build 417</h2>");
  // The position is the base of the order checks and of the slice below, and substr would throw if
  // the heading were not found.
  ASSERT_NE(newly, std::string::npos);
  EXPECT_LT(page.find("<table id=\"tally\">"), newly) << "after the tally, which opens the page";
  EXPECT_LT(newly, page.find("<h2>Failing frames by diagnosis</h2>"));
  EXPECT_LT(newly, page.find("<h2>Max error per frame</h2>"));
  EXPECT_EQ(std::regex_search(page, std::regex("<table id=\"newly-failing\">")), true);
  std::size_t rows = 0;
  // Cut from the heading to the first closing tag after it, so that failing rows in the page's
  // other tables are not counted.
  const std::string table = page.substr(newly, page.find("</table>", newly) - newly);
  for (auto at = table.find("<tr class=\"FAIL\">"); at != std::string::npos;
       at = table.find("<tr class=\"FAIL\">", at + 1))
    ++rows;
  EXPECT_EQ(rows, 72u);
  EXPECT_NE(page.find("started to fail in the run build 418 ("), std::string::npos);
  EXPECT_NE(page.find("var historyData = [\n[1,72,0,"), std::string::npos);
  // --dump-dom prints the document after its scripts have run, so the check below sees what they
  // left in it. The profile and HOME lie in the test's folder, away from the user's own browser
  // settings.
  const auto r = RunProcess(
      {"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
       "--user-data-dir=" + dir / "chromium", "--dump-dom", "file://" + dir / "report/report.html"},
      "", dir.path(), {"HOME=" + dir.path()}, 60);
  ASSERT_EQ(r.status, 0) << r.err;
  // The history's chart, the two per frame and the first frame's of the
  // 72 failing by one bit.
  EXPECT_NE(r.out.find("data-charts=\"4\" data-charts-drawn=\"4\""), std::string::npos)
      << r.out.substr(0, 1500);
}

TEST(SweepHistory, TheReadersListTheRunsAndAFramesRuns) {
  TempDir dir;
  ASSERT_EQ(Night(dir, "build 417").status, 0);
  ASSERT_EQ(Night(dir, "build 418", {"--flip-bit", kFlip}).status, 1);
  const ProcessResult list = SweepIn(dir, {"--history", "nightly.db", "--list"});
  EXPECT_EQ(list.status, 0) << list.err;
  const auto runs = Lines(list.out);
  // Both runs must be there before runs[1] is read; the oldest run comes first, so that line is
  // build 418.
  ASSERT_EQ(runs.size(), 2u) << list.out;
  EXPECT_TRUE(std::regex_match(
      runs[1], std::regex("2  20[0-9-]+T[0-9:]+Z  build 418  [^ ]+  totals: 72 frames, 0 passed, "
                          "72 failed, 0 no answer, 0 out of range, 0 skipped")))
      << runs[1];
  const ProcessResult frame = SweepIn(dir, {"--history", "nightly.db", "--frame", "impulse-7-512"});
  EXPECT_EQ(frame.status, 0) << frame.err;
  const auto lines = Lines(frame.out);
  ASSERT_EQ(lines.size(), 2u) << frame.out;
  // The figures the night's report gave the frame.
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string label = i == 0 ? "build 417" : "build 418";
    std::smatch m;
    // The expected figures are taken from each night's own summary and not written out here, so
    // the history is held to what the report said. Group 1 is the verdict, 2 the max error and 4
    // the SQNR; group 3, re or im, is not used.
    const std::string summary = SummaryOf(dir, "report-" + label);
    ASSERT_TRUE(
        std::regex_search(summary, m,
                          std::regex("impulse-7-512  [^ ]+  ([A-Z]+)  max error ([0-9.]+) "
                                     "at bin [0-9]+ (re|im)  RMS [0-9.]+  SQNR ([0-9.]+) dB")));
    EXPECT_TRUE(lines[i].ends_with("  " + label + "  " + m[1].str() + "  max error " + m[2].str() +
                                   "  SQNR " + m[4].str() + " dB"))
        << lines[i];
  }
  // Command lines that cannot be carried out, with the first line each must print. nightly.db
  // already holds two runs, so the first case fails for the frame's name and not for an empty
  // history.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--history", "nightly.db", "--frame", "no-such-frame"},
       "brunsvoll-sweep: the history nightly.db has no frame no-such-frame\n"},
      {{"--history", "missing.db", "--list"},
       "brunsvoll-sweep: cannot read the history missing.db: No such file or directory\n"},
      {{"--list"}, "brunsvoll-sweep: --list and --frame need --history FILE\n"},
      {{"--history", "nightly.db", "--list", "--frame", "x"},
       "brunsvoll-sweep: --list and --frame go one at a time\n"},
      {{"--history", "nightly.db", "--list", "impulses"},
       "brunsvoll-sweep: --list and --frame take only --history FILE\n"},
      {{"--port", "p", "impulses", "--report", "r", "--label", "x"},
       "brunsvoll-sweep: --label needs --history FILE\n"},
      {{"--export", "v", "impulses", "--history", "nightly.db"},
       "brunsvoll-sweep: --export takes no --history and no --bit-exact\n"},
      {{"--history"}, "brunsvoll-sweep: --history needs a value\n"},
  };
  for (const auto& [args, says] : refused) {
    const ProcessResult r = SweepIn(dir, args);
    EXPECT_EQ(r.status, 2) << says;
    // Only the first line is compared, its line end included. Without a line end, find gives npos,
    // npos + 1 wraps to 0, and the empty string fails the comparison.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), says);
    EXPECT_EQ(r.out, "");
  }
  // SQLite by default creates a database that it is asked to open, so a mistyped name could
  // otherwise leave an empty history behind.
  EXPECT_FALSE(Exists(dir / "missing.db")) << "reading makes no history";
}

TEST(SweepHistory, AReplayIsRecordedAsARunOfItsOwn) {
  TempDir dir;
  // The failing night leaves the report folder "out", which the replay below judges again with no
  // port given.
  ASSERT_EQ(Night(dir, "build 418", {"--flip-bit", kFlip}, "out").status, 1);
  const ProcessResult replay =
      SweepIn(dir, {"--replay", "out", "--history", "nightly.db", "--label", "replayed"});
  EXPECT_EQ(replay.status, 1) << replay.err;
  // The replay is compared like a night at a board: build 418 is the last run, and the same 72
  // frames fail in both, so nothing is new or fixed.
  EXPECT_NE(replay.out.find("since the last run (build 418, "), std::string::npos) << replay.out;
  EXPECT_NE(replay.out.find("): 0 newly failing, 0 fixed, 0 new frames"), std::string::npos);
  const auto read = PythonReads(dir);
  EXPECT_EQ(Count(read, "run 2 replayed|1|72|0|72|0|0|0"), 1u) << ::testing::PrintToString(read);
}

// A simulation's outputs one unit off the reference in two bins: they pass
// by the tolerance, fail bit-exact, and the judging is recorded as a run.
TEST(SweepHistory, ASimulationsOutputsAreJudgedBitExactAndRecorded) {
  TempDir dir;
  ASSERT_EQ(SweepIn(dir, {"--export", "v", "constant"}).status, 0);
  for (const std::string& line : Lines(ReadFile(dir / "v/vectors.txt"))) {
    if (line.starts_with("#")) continue;
    // The stem is the text before the line's first tab, and names both the expected file read here
    // and the output file written below.
    const std::string stem = line.substr(0, line.find('\t'));
    std::vector<std::string> values = Lines(ReadFile(dir / ("v/" + stem + ".expected.hex")));
    // 128 bins with two values each, real before imaginary: value 10 is 2 * 5, the real part of
    // bin 5, and value 81 is 2 * 40 + 1, the imaginary part of bin 40.
    ASSERT_EQ(values.size(), 256u) << stem;
    for (const auto& [part, units] : {std::pair{10, 1}, {81, -1}}) {  // bin 5 re, bin 40 im
      char text[8];
      // The mask keeps 18 bits, so a step below zero wraps as two's complement does: 00000 less
      // one unit is written 3ffff.
      std::snprintf(text, sizeof text, "%05x",
                    static_cast<unsigned>(
                        std::stoi(values[static_cast<std::size_t>(part)], nullptr, 16) + units) &
                        0x3FFFFu);
      values[static_cast<std::size_t>(part)] = text;
    }
    std::string out;
    for (const std::string& v : values) out += v + "\n";
    dir.Write("v/" + stem + ".out.hex", out);
  }
  // Judged by tolerance, and without --history, so this run leaves no row: the strict run below is
  // the only one fetchone can return.
  EXPECT_EQ(SweepIn(dir, {"--outputs", "v"}).status, 0);
  const ProcessResult strict = SweepIn(
      dir, {"--outputs", "v", "--bit-exact", "--history", "nightly.db", "--label", "rtl 12"});
  EXPECT_EQ(strict.status, 1) << strict.err;
  EXPECT_NE(strict.out.find("totals: 7 frames, 0 passed, 7 failed"), std::string::npos)
      << strict.out;
  const ProcessResult read = RunProcess(
      {"/usr/bin/python3", "-c",
       "import sqlite3,sys\n"
       "print(*sqlite3.connect(sys.argv[1]).execute("
       "'SELECT label, replayed, bit_exact, failed, ports FROM runs').fetchone(), sep='|')\n",
       dir / "nightly.db"},
      "", dir.path());
  // `replayed` holds the folder the outputs came from, and `ports` is empty because no board took
  // part.
  EXPECT_EQ(read.out, "rtl 12|v|1|7|\n") << read.err;
}

}  // namespace
}  // namespace brunsvoll::testing
