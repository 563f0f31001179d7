// Acquisition at the line's full rate: the board sends a known stream at
// 1920 bytes a second (19200 baud, 10 bits a byte) for ten seconds while the
// timer reads once a second; the listings in the log, joined, must be the
// stream, with nothing lost and nothing doubled.
//
// The second soak adds a user who clicks, types and scrolls at random
// moments throughout. It runs BRUNSVOLL_SOAK_SECONDS seconds (3 unless set;
// 600 for the ten-minute soak) and prints how long the user's events waited
// and the memory the run took per received byte.
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "board.h"
#include "events.h"
#include "ui/logview.h"
#include "user_input.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using SerialSoak = Workbench;

// Sends `stream` as the board would at the line rate: 96 bytes every 50 ms.
class LineRateSender {
 public:
  LineRateSender(Board& board, const std::string& stream)
      : thread_([this, &board, &stream] {
          auto next = Clock::now();
          for (std::size_t at = 0; at < stream.size(); at += kChunk) {
            std::this_thread::sleep_until(next);
            board.Send(std::string_view(stream).substr(at, kChunk));
            next += kChunkTime;
          }
          done_ = true;
        }) {}
  ~LineRateSender() { thread_.join(); }
  bool Done() const { return done_; }

  static constexpr std::size_t kRate = 1920, kChunk = 96;
  static constexpr auto kChunkTime = 50ms;  // kChunk bytes every 50 ms is kRate a second

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

std::size_t SoakSeconds() {
  const char* text = std::getenv("BRUNSVOLL_SOAK_SECONDS");
  const long seconds = text ? std::strtol(text, nullptr, 10) : 0;
  return seconds > 0 ? static_cast<std::size_t>(seconds) : 3;
}

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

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

TEST_F(SerialSoak, AUserClickingTypingAndScrollingThroughoutIsAnsweredAndEveryByteListedOnce) {
  const std::size_t seconds = SoakSeconds();
  const std::string stream = Stream(LineRateSender::kRate * seconds, 777);
  Board board;
  form().Edit4->setText(QString::fromStdString(board.name()));
  Press(form().Button4);
  ASSERT_TRUE(dialogs.calls.empty());
  const QString edit5 = form().Edit5->text();
  const long resident_before = ResidentBytes();
  Press(form().Button6);

  InputInjector user({{form().CheckBox(13), InputInjector::Action::kClick},
                      {form().SineBox(1), InputInjector::Action::kClick},
                      {form().Memo1, InputInjector::Action::kTypeZ},
                      {form().Memo1->viewport(), InputInjector::Action::kWheel},
                      {form().Edit5, InputInjector::Action::kTypeUndone}},
                     20ms, 300ms, 4242);
  {
    LineRateSender sender(board, stream);
    user.Start();
    RunEventsUntil([&] { return sender.Done(); }, std::chrono::seconds(seconds + 30));
    user.Stop();
    ASSERT_TRUE(sender.Done());
  }
  RunEventsFor(1200ms);  // one more tick takes what the last second sent
  EXPECT_TRUE(RunEventsUntil([&] { return user.Handled() == user.Posted(); }, 2s))
      << user.Handled() << " of " << user.Posted() << " events handled";
  Press(form().Button7);
  for (int i = 0; i < 5 && form().Edit2->text() != QStringLiteral("Zero bytes read"); ++i)
    Press(form().Button5);
  const long resident_after = ResidentBytes();

  std::string listed;
  for (const auto& line : LogLines()) listed += line;
  const std::string received = HexToBytes(listed);  // the typed z's are no hex digits
  EXPECT_EQ(received.size(), stream.size());
  EXPECT_TRUE(received == stream) << "the listed bytes differ from the stream";
  for (const auto& s : observer.statuses) EXPECT_NE(s, "ReadFile failed");
  EXPECT_EQ(form().CheckBox(13)->isChecked(), user.Actions(0) % 2 == 1) << "every click ticked";
  EXPECT_EQ(form().SineBox(1)->isChecked(), user.Actions(1) % 2 == 1) << "every click ticked";
  EXPECT_EQ(static_cast<std::size_t>(form().Memo1->toPlainText().count(QLatin1Char('z'))),
            user.Actions(2))
      << "every z typed into the log is there";
  EXPECT_EQ(form().Edit5->text(), edit5) << "each 7 typed and taken back";
  EXPECT_GT(user.Actions(3), 0u);

  const auto& waits = user.LatenciesMs();
  std::size_t over = 0;
  for (const double w : waits) over += w > 20;
  const double per_byte =
      double(resident_after - resident_before) / double(std::max<std::size_t>(stream.size(), 1));
  RecordProperty("seconds", static_cast<int>(seconds));
  RecordProperty("events", static_cast<int>(waits.size()));
  RecordProperty("worst_wait_us", static_cast<int>(Worst(waits) * 1000));
  RecordProperty("p99_wait_us", static_cast<int>(Quantile(waits, 0.99) * 1000));
  RecordProperty("resident_bytes_per_received_byte", static_cast<int>(per_byte));
  std::cout << "soak: " << seconds << " s, " << stream.size() << " bytes listed, " << waits.size()
            << " input events: worst wait " << Worst(waits) << " ms, 99th " << Quantile(waits, 0.99)
            << " ms, median " << Quantile(waits, 0.5) << " ms, " << over
            << " over 20 ms; resident memory " << (resident_after - resident_before)
            << " bytes more, " << per_byte << " per received byte\n";
}

}  // namespace
}  // namespace brunsvoll::testing
