// brunsvoll-batch sets the acquisition interval through its entry dialog, as
// it answers the others, and acquires at it.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "board.h"
#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;

TEST(AcquisitionBatch, EnterAnswersTheIntervalDialogAndTheTicksComeAtIt) {
  TempDir dir;
  Board board;
  std::atomic<bool> finished{false};
  std::thread answer([&] {
    while (!finished) {
      int on = 0;
      if (ioctl(board.line(), TIOCGEXCL, &on) == 0 && on) {
        board.Send("\x0A\x0B\x0C");
        return;
      }
      std::this_thread::sleep_for(5ms);
    }
  });
  std::string script =
      "enter 5\n"
      "press Acquisitioninterval1\n"
      "enter 20\n"
      "press Acquisitioninterval1\n"
      "press Acquisitioninterval1\n"  // no text queued: cancelled
      "set Edit4 PORT\n"
      "press Button4\n"
      "press Button6\n"
      "wait 400\n"
      "press Button7\n";
  script.replace(script.find("PORT"), 4, board.name());
  const auto r = RunBatch(script, dir.path());
  finished = true;
  answer.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0A0B0C\n");
  const std::string enter =
      "enter: Acquisition interval: Milliseconds from one read of \"Start Acq\" to the next (20 "
      "to 1000):\n";
  const std::string head = enter +
                           "message: Error: Acquisition interval must be from 20 to 1000 ms\n" +
                           enter + "status: Acquisition interval 20 ms\n" + enter;
  EXPECT_EQ(r.err.substr(0, head.size()), head);
  EXPECT_NE(r.err.find("status: 3 bytes read\n", head.size()), std::string::npos) << r.err;
  std::size_t ticks = 0;
  for (std::size_t at = 0; (at = r.err.find("status: Zero bytes read\n", at)) != std::string::npos;
       ++at)
    ++ticks;
  EXPECT_GE(ticks, 5u) << "a tick every 20 ms in the wait of 400 ms\n" << r.err;
}

}  // namespace
}  // namespace brunsvoll::testing
