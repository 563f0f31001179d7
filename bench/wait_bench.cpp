// The window's answer to the user during acquisition at the line rate: a
// board sends 1920 bytes a second while "Start Acq" reads once a second, and
// a user clicks a check box at random moments, so at random phase against
// the tick. Measured: the time from each input event's posting to its
// delivery to the check box, worst case and 99th percentile over at least
// 200 events.
//
// live:0 is the wait that holds the thread (poll() against the deadline),
// live:1 the wait that keeps the event loop running (what the program uses).
#include <benchmark/benchmark.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/Unit1.h"
#include "app/portwait.h"
#include "app/startup.h"
#include "core/application.h"
#include "events.h"
#include "support/bench_support.h"
#include "user_input.h"

namespace brunsvoll::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::InputInjector;

constexpr std::size_t kEvents = 200;  // 100 clicks, each a press and a release

// A pseudo-terminal whose far end sends at the line rate: 96 bytes every
// 50 ms, 1920 bytes a second.
class LineRateBoard {
 public:
  LineRateBoard() {
    termios raw{};
    cfmakeraw(&raw);
    char pty_name[128] = {};
    openpty(&board_, &line_, pty_name, &raw, nullptr);
    name_ = pty_name;
    thread_ = std::thread([this] {
      const std::string chunk(96, '\x5A');
      auto next = Clock::now();
      while (running_) {
        std::this_thread::sleep_until(next);
        for (std::size_t done = 0; done < chunk.size();) {
          const ssize_t n = write(board_, chunk.data() + done, chunk.size() - done);
          if (n <= 0) break;
          done += static_cast<std::size_t>(n);
        }
        next += 50ms;
      }
    });
  }
  ~LineRateBoard() {
    running_ = false;
    thread_.join();
    close(board_);
    close(line_);
  }
  const std::string& name() const { return name_; }

 private:
  int board_ = -1, line_ = -1;
  std::string name_;
  std::atomic<bool> running_{true};
  std::thread thread_;
};

void BM_InputLatencyDuringAcquisition(benchmark::State& state) {
  SilentDialogs dialogs;
  Application app(dialogs, PosixFiles());
  std::optional<EventLoopPortWait> live;
  if (state.range(0) == 1) live.emplace(app);
  StartUp(app);
  LineRateBoard board;
  Form1->Edit4->setText(QString::fromStdString(board.name()));
  Form1->Button4->click();
  Form1->Button6->click();  // "Start Acq"

  std::vector<double> waits;
  for (auto _ : state) {
    InputInjector user({{Form1->CheckBox(13), InputInjector::Action::kClick}}, 30ms, 270ms,
                       static_cast<unsigned>(state.range(0)) + 17);
    user.Start();
    testing::RunEventsUntil([&] { return user.Handled() >= kEvents; }, 300s);
    user.Stop();
    testing::RunEventsUntil([&] { return user.Handled() == user.Posted(); }, 2s);
    waits = user.LatenciesMs();
  }
  Form1->Button7->click();  // "Stop Acq"
  delete Form1;
  Form1 = nullptr;

  std::size_t over = 0;
  for (const double w : waits) over += w > 20;
  state.counters["events"] = double(waits.size());
  state.counters["worst_ms"] = testing::Worst(waits);
  state.counters["p99_ms"] = testing::Quantile(waits, 0.99);
  state.counters["median_ms"] = testing::Quantile(waits, 0.5);
  state.counters["over_20ms"] = double(over);
}
BENCHMARK(BM_InputLatencyDuringAcquisition)
    ->ArgName("live")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace brunsvoll::bench
