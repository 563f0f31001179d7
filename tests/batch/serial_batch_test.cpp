// brunsvoll-batch on a serial port: the test holds the board's end of a
// pseudo-terminal, the script connects to the other end and acquires.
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

TEST(SerialBatch, AScriptConnectsAndReceivesWhatTheBoardSends) {
  TempDir dir;
  Board board;
  // The board answers once the program holds the port (its Connect puts the
  // terminal in exclusive mode).
  std::atomic<bool> finished{false};
  std::thread answer([&] {
    while (!finished) {
      int on = 0;
      if (ioctl(board.line(), TIOCGEXCL, &on) == 0 && on) {
        board.Send("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A");
        return;
      }
      std::this_thread::sleep_for(5ms);
    }
  });
  std::string script =
      "set Edit4 PORT\n"
      "press Button5\n"
      "press Button4\n"
      "press Button6\n"
      "wait 1500\n"
      "press Button7\n"
      "print Edit2\n"
      "press Button5\n"
      "print Timer1\n";
  script.replace(script.find("PORT"), 4, board.name());
  const auto r = RunBatch(script, dir.path());
  finished = true;
  answer.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "01020304   05060708   090A\n");
  EXPECT_EQ(r.err,
            "disabled: Button5\n"
            "status: 10 bytes read\n"
            "print: Edit2=10 bytes read\n"
            "status: Zero bytes read\n"
            "print: Timer1=disabled\n");
}

TEST(SerialBatch, ATickThatFallsDueWhileAPressWaitsOnThePortRunsInTheNextWait) {
  // The script's event loop runs only in "wait": a press holds the program
  // while its read waits, as before, so a script's output does not depend on
  // how its presses fall against the timer.
  TempDir dir;
  Board board;
  std::string script =
      "set Edit4 PORT\n"
      "press Button4\n"
      "press Button6\n"
      "wait 500\n"
      "press Button5\n"
      "press Button5\n"
      "press Button5\n"  // the tick falls due at 1000 ms, during one of these reads
      "print Timer1\n"
      "wait 300\n"
      "press Button7\n";
  script.replace(script.find("PORT"), 4, board.name());
  const auto r = RunBatch(script, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "status: Zero bytes read\n"
            "status: Zero bytes read\n"
            "status: Zero bytes read\n"
            "print: Timer1=enabled\n"
            "status: Zero bytes read\n");
}

TEST(SerialBatch, AFailedConnectIsAMessage) {
  TempDir dir;
  const auto r = RunBatch("set Edit4 com7\npress Button4\nprint Button3\n", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "message: Error: Failure to open COM port\n"
            "detail: No such file or directory\n"
            "print: Button3=disabled\n");
}

}  // namespace
}  // namespace brunsvoll::testing
