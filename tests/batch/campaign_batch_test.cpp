// "Tools > Run campaign..." through the batch driver: its dialog answered by
// `campaign`, its progress dialog waited on or cancelled by `progress
// cancel`, against a brunsvoll-board process.
#include <gtest/gtest.h>

#include <string>

#include "board_process.h"
#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

TEST(CampaignBatch, TheDialogsAreAnsweredAndTheCampaignRunsOnEdit4sPort) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  const auto r = RunBatch(
      "set Edit4 " + board.Port() + "\ncampaign report=out constant edges\npress Runcampaign1\n",
      dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("campaign: Run campaign\nprogress: Run campaign\nstatus: Campaign totals: "
                       "16 frames, 11 passed, 0 failed, 0 no answer, 5 out of range, 0 skipped; "
                       "report in out\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(ReadFile(dir / "out/summary.txt").find("constant-0  " + board.Port() + "  PASS"),
            std::string::npos);
}

TEST(CampaignBatch, CancelOfEitherDialog) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  const auto cancelled = RunBatch("campaign cancel\npress Runcampaign1\n", dir.path());
  EXPECT_EQ(cancelled.status, 0);
  EXPECT_NE(cancelled.err.find("campaign: Run campaign\n"), std::string::npos);
  EXPECT_EQ(cancelled.err.find("progress:"), std::string::npos) << cancelled.err;
  EXPECT_FALSE(Exists(dir / "campaign-report"));
  const auto stopped = RunBatch("campaign port=" + board.Port() +
                                    " report=out random:5000:1\nprogress cancel\n"
                                    "press Runcampaign1\n",
                                dir.path());
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_NE(stopped.err.find("(stopped); report in out\n"), std::string::npos) << stopped.err;
  EXPECT_NE(ReadFile(dir / "out/summary.txt").find("stopped by the user"), std::string::npos);
}

TEST(CampaignBatch, WordsThatDoNotFitAreScriptErrors) {
  TempDir dir;
  for (const char* line : {"campaign port=", "campaign report= x", "campaign impulses port=p",
                           "campaign a  b", "progress", "progress now"}) {
    const auto r = RunBatch(std::string(line) + "\n", dir.path());
    EXPECT_EQ(r.status, 2) << line;
    EXPECT_NE(r.err.find("batch: line 1: "), std::string::npos) << line << r.err;
  }
}

}  // namespace
}  // namespace brunsvoll::testing
