// Acquisition at the line's full rate: the board sends a known stream at
// 1920 bytes a second (19200 baud, 10 bits a byte) for ten seconds while the
// timer reads once a second; the listings in the log, joined, must be the
// stream, with nothing lost and nothing doubled.
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "board.h"
#include "events.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using SerialSoak = Workbench;

TEST_F(SerialSoak, EveryByteSentAtTheLineRateIsListedOnce) {
  constexpr std::size_t kRate = 1920, kChunk = 96, kSeconds = 10;
  constexpr auto kChunkTime = 50ms;  // kChunk bytes every 50 ms is kRate a second
  const std::string stream = Stream(kRate * kSeconds, 12345);

  Board board;
  form().Edit4->setText(QString::fromStdString(board.name()));
  Press(form().Button4);
  ASSERT_TRUE(dialogs.calls.empty());
  Press(form().Button6);

  std::atomic<bool> done{false};
  std::thread sender([&] {
    auto next = Clock::now();
    for (std::size_t at = 0; at < stream.size(); at += kChunk) {
      std::this_thread::sleep_until(next);
      board.Send(std::string_view(stream).substr(at, kChunk));
      next += kChunkTime;
    }
    done = true;
  });
  RunEventsUntil([&] { return done.load(); }, 30s);
  sender.join();
  ASSERT_TRUE(done);
  RunEventsFor(1200ms);  // one more tick takes what the last second sent
  Press(form().Button7);
  for (int i = 0; i < 5 && form().Edit2->text() != QStringLiteral("Zero bytes read"); ++i)
    Press(form().Button5);

  std::string listed;
  for (const auto& line : LogLines()) listed += line;
  const std::string received = HexToBytes(listed);
  EXPECT_EQ(received.size(), stream.size());
  EXPECT_TRUE(received == stream) << "the listed bytes differ from the stream";
  for (const auto& s : observer.statuses) EXPECT_NE(s, "ReadFile failed");
  EXPECT_GE(observer.statuses.size(), kSeconds - 1) << "the timer read about once a second";
}

}  // namespace
}  // namespace brunsvoll::testing
