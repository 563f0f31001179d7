// The campaign takes a paced answer as the line brings it: whole, and a port
// that hangs up in the middle of one ends the frame when it hangs up, not at
// the frame's time-out, though the run sleeps between the answer's reads.
// The board is the real one on a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "board_process.h"
#include "campaign/campaign.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;
using campaign::FrameResult;
using campaign::Verdict;
using Clock = std::chrono::steady_clock;

std::vector<FrameResult> RunOneFrame(const std::string& port, std::uint32_t baud,
                                     const std::string& report) {
  campaign::CampaignRequest request;
  request.suites = {"random:1:9"};
  request.ports = {port};
  request.line.baud = baud;
  request.report = report;
  std::vector<FrameResult> results;
  campaign::RunCampaign(
      request, PosixPorts(), [&](const FrameResult& r) { results.push_back(r); }, {}, nullptr);
  return results;
}

TEST(CampaignAnswer, APacedAnswerIsTakenWhole) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--baud", "38400"});
  const std::vector<FrameResult> results = RunOneFrame(board.Port(), 38400, dir / "out");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].verdict, Verdict::kPass) << results[0].diagnosis;
}

TEST(CampaignAnswer, APortThatHangsUpDuringAPacedAnswerEndsTheFrameThen) {
  // At 1200 baud the answer takes 8.5 s and the frame's time-out is 26 s;
  // the run reads it a chunk (about 2 s) at a time.
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--baud", "1200"});
  const auto start = Clock::now();
  Clock::time_point hung_up;
  std::thread unplug([&] {
    std::this_thread::sleep_for(2500ms);
    hung_up = Clock::now();
    board.Stop();  // its end of the line closes
  });
  const std::vector<FrameResult> results = RunOneFrame(board.Port(), 1200, dir / "out");
  const auto ended = Clock::now();
  unplug.join();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].verdict, Verdict::kNoAnswer);
  EXPECT_LT(ended - hung_up, 1s) << "the frame ended "
                                 << std::chrono::duration<double>(ended - start).count()
                                 << " s after it started, the hang-up at 2.5 s";
}

}  // namespace
}  // namespace brunsvoll::testing
