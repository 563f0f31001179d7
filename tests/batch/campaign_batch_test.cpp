// "Tools > Run campaign..." through the batch driver: its dialog answered by
// `campaign`, its progress dialog waited on or cancelled by `progress
// cancel`, against a brunsvoll-board process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "board_process.h"
#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

// The campaign line names no port, so the board can be reached only through the text set in Edit4.
// The board keeps its files in a folder of its own, apart from the one the script works in.
TEST(CampaignBatch, TheDialogsAreAnsweredAndTheCampaignRunsOnEdit4sPort) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  const auto r = RunBatch(
      "set Edit4 " + board.Port() + "\ncampaign report=out constant edges\npress Runcampaign1\n",
      dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // The three lines must follow each other directly: the dialog, its progress, then the totals.
  // The 16 frames are 11 passed and 5 out of range, and those 5 do not make the campaign fail, as
  // the status 0 shows.
  EXPECT_NE(r.err.find("campaign: Run campaign\nprogress: Run campaign\nstatus: Campaign totals: "
                       "16 frames, 11 passed, 0 failed, 0 no answer, 5 out of range, 0 skipped; "
                       "report in out\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(ReadFile(dir / "out/summary.txt").find("constant-im-1023  " + board.Port() + "  PASS"),
            std::string::npos);
}

TEST(CampaignBatch, ACampaignThatSendsNoFrameSaysSoInTheStatusLine) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  // The script runs in this folder, so its word frames names the directory made here. The empty
  // file in it counts as one frame that is skipped, which leaves nothing to judge.
  ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
  dir.Write("frames/empty.asm", "");
  const auto r = RunBatch(
      "campaign port=" + board.Port() + " report=out frames\npress Runcampaign1\n", dir.path());
  EXPECT_EQ(r.status, 1) << "a campaign that judged nothing fails\n" << r.err;
  EXPECT_NE(r.err.find("status: Campaign totals: 1 frames, 0 passed, 0 failed, 0 no answer, 0 out "
                       "of range, 1 skipped; report in out; no frame was sent\n"),
            std::string::npos)
      << r.err;
}

TEST(CampaignBatch, CancelOfEitherDialog) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  // Cancelling the first dialog is no failure: the status is 0, no progress dialog opens and no
  // report folder appears.
  const auto cancelled = RunBatch("campaign cancel\npress Runcampaign1\n", dir.path());
  EXPECT_EQ(cancelled.status, 0);
  EXPECT_NE(cancelled.err.find("campaign: Run campaign\n"), std::string::npos);
  EXPECT_EQ(cancelled.err.find("progress:"), std::string::npos) << cancelled.err;
  EXPECT_FALSE(Exists(dir / "campaign-report"));
  // The answer to the progress dialog is queued before the press, because the press is what runs
  // the campaign and opens that dialog.
  const auto stopped = RunBatch("campaign port=" + board.Port() +
                                    " report=out random:5000:1\nprogress cancel\n"
                                    "press Runcampaign1\n",
                                dir.path());
  EXPECT_EQ(stopped.status, 1) << "stopped before its end, as brunsvoll-sweep's Ctrl-C\n"
                               << stopped.err;
  EXPECT_NE(stopped.err.find("(stopped); report in out\n"), std::string::npos) << stopped.err;
  // A stopped campaign still writes its report, and the summary records that the user stopped it.
  EXPECT_NE(ReadFile(dir / "out/summary.txt").find("stopped by the user"), std::string::npos);
}

// The exit status a nightly run trusts: a campaign that failed gives 1, one
// that could not be run 2, as brunsvoll-sweep exits; the output lines stay
// what they were.
TEST(CampaignBatch, TheExitStatusIsTheCampaignsAsBrunsvollSweepGivesIt) {
  TempDir board_dir, faulty_dir;
  BoardProcess good(board_dir, {"--no-link", "--fast"});
  BoardProcess faulty(faulty_dir, {"--no-link", "--fast", "--fault", "little-endian"});
  // With an empty port the script's set would just empty Edit4, and the case would no longer test
  // the faulty board.
  ASSERT_FALSE(faulty.Port().empty()) << ReadFile(faulty_dir / "err");
  struct Case {
    const char* what;
    std::string port;
    int status;
    // Searched for as a part of the output. The faulty board's text begins after the number of
    // failed frames, so that number is left open.
    std::string err;  // a line of standard error, as it was before
  };
  const Case cases[] = {
      {"a good board", good.Port(), 0,
       "status: Campaign totals: 7 frames, 7 passed, 0 failed, 0 no answer, 0 out of range, 0 "
       "skipped; report in rep\n"},
      {"a faulty board", faulty.Port(), 1, " failed, 0 no answer, 0 out of range, 0 skipped; "},
      {"a port that does not exist", "/nonexistent/ttyUSB9", 2,
       "message: Error: Campaign not run\ndetail: cannot open the port /nonexistent/ttyUSB9: "
       "Failure to open COM port: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so no report of an earlier case lies in rep, while the two
    // boards serve all the cases.
    TempDir dir;
    const auto r = RunBatch(
        "set Edit4 " + c.port + "\ncampaign report=rep constant\npress Runcampaign1\n", dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // The folder is only a place to run in, since a cancelled campaign writes no report.
  EXPECT_EQ(RunBatch("campaign cancel\npress Runcampaign1\n", board_dir.path()).status, 0)
      << "a campaign cancelled in its dialog never started";
}

// A script that runs several campaigns, or goes on after one, exits with
// the worst status of those it ran; a script error still ends it with 2.
TEST(CampaignBatch, SeveralCampaignsGiveTheWorstOfTheirStatuses) {
  TempDir board_dir, faulty_dir;
  BoardProcess good(board_dir, {"--no-link", "--fast"});
  BoardProcess faulty(faulty_dir, {"--no-link", "--fast", "--fault", "little-endian"});
  // The port is given as a word of the campaign line and not through Edit4, so one script can run
  // campaigns on different boards.
  const auto run = [](const std::string& port) {
    return "campaign port=" + port + " report=rep constant\npress Runcampaign1\n";
  };
  const std::string missing = "/nonexistent/ttyUSB9";
  struct Case {
    const char* what;
    std::string script;
    int status;
  };
  // Mixed results come in both orders, so neither the first nor the last status alone would pass:
  // 1 then 0 gives 1, 0 then 1 gives 1, and 2 then 0 gives 2. A confirmed Exit, which gives 0 in a
  // script without campaigns, keeps the 1 of the failed campaign before it.
  const Case cases[] = {
      {"failed, then passed", run(faulty.Port()) + run(good.Port()), 1},
      {"passed, then failed", run(good.Port()) + run(faulty.Port()), 1},
      {"not run, then passed", run(missing) + run(good.Port()), 2},
      {"failed, then not run", run(faulty.Port()) + run(missing), 2},
      {"failed, then a script error", run(faulty.Port()) + "press Nothing1\n", 2},
      {"failed, then Exit confirmed", run(faulty.Port()) + "answer yes\npress Exit1\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto r = RunBatch(c.script, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
  }
}

TEST(CampaignBatch, TheHistoryItsLabelAndBitExactnessComeFromTheWords) {
  TempDir dir, board_dir;
  // One unit off in two bins: passes by the tolerance, not bit-exact.
  BoardProcess board(board_dir,
                     {"--no-link", "--fast", "--nudge", "5:re:1", "--nudge", "40:im:-1"});
  // Ends in a space, as each run appends its own label and bit-exact words. Both runs name the
  // same history in the same folder, so the second finds what the first stored.
  const std::string words = "campaign port=" + board.Port() + " report=out history=h.db ";
  // With bit-exact=yes the small deviations fail all 7 frames. The history does not exist yet, so
  // there is no last run to compare with and all 7 count as new. SQLITE_TMPDIR keeps SQLite's
  // temporary files in the test's folder.
  const auto strict =
      RunBatchWith({}, words + "label=build-7 bit-exact=yes constant\npress Runcampaign1\n",
                   dir.path(), {}, {"SQLITE_TMPDIR=" + dir.path()});
  EXPECT_EQ(strict.status, 1) << strict.err;
  EXPECT_NE(strict.err.find("status: Campaign totals: 7 frames, 0 passed, 7 failed, 0 no answer, 0 "
                            "out of range, 0 skipped; report in out; since the last run: none in "
                            "the history h.db; 7 new frames\n"),
            std::string::npos)
      << strict.err;
  // The same frames from the same board now pass by the tolerance. Compared with build-7 the 7
  // failures count as fixed, and none is new. This run has to come second.
  const auto plain =
      RunBatchWith({}, words + "label=build-8 bit-exact=no constant\npress Runcampaign1\n",
                   dir.path(), {}, {"SQLITE_TMPDIR=" + dir.path()});
  EXPECT_EQ(plain.status, 0) << plain.err;
  // What stands between the label and the closing bracket is not compared; the next check takes up
  // the text after it.
  EXPECT_NE(plain.err.find("; since the last run (build-7, "), std::string::npos) << plain.err;
  EXPECT_NE(plain.err.find("): 0 newly failing, 7 fixed, 0 new frames"), std::string::npos);
  // Python's own sqlite3 module reads the history, so the stored rows are checked without the
  // program that wrote them. Ordered by id, they read as label, bit_exact, failed and program:
  // build-7 has 1 and 7, build-8 has 0 and 0.
  const auto read = RunProcess(
      {"/usr/bin/python3", "-c",
       "import sqlite3,sys\n"
       "for row in sqlite3.connect(sys.argv[1]).execute("
       "'SELECT label, bit_exact, failed, program FROM runs ORDER BY id'): print(*row)\n",
       dir / "h.db"},
      "", dir.path());
  EXPECT_EQ(read.out, "build-7 1 7 brunsvoll " BRUNSVOLL_VERSION
                      "\nbuild-8 0 0 brunsvoll " BRUNSVOLL_VERSION "\n")
      << read.err;
}

TEST(CampaignBatch, WordsThatDoNotFitAreScriptErrors) {
  TempDir dir;
  // Refused are an option with an empty value, two spaces in a row, an option after the word
  // impulses, a bit-exact value other than yes or no, and progress without cancel. No board is
  // started, because each script has to end at its only line.
  for (const char* line :
       {"campaign port=", "campaign report= x", "campaign impulses port=p", "campaign a  b",
        "campaign bit-exact=maybe", "campaign impulses history=h.db", "progress", "progress now"}) {
    const auto r = RunBatch(std::string(line) + "\n", dir.path());
    EXPECT_EQ(r.status, 2) << line;
    // Only the prefix with the line number is compared, so the wording of each reason may change.
    EXPECT_NE(r.err.find("batch: line 1: "), std::string::npos) << line << r.err;
  }
}

}  // namespace
}  // namespace brunsvoll::testing
