// Acquisition at the faster line rates, side by side in one run with a
// general serial terminal (picocom, skipped when it is not installed) on the
// same streams:
//
// - Stream/baud/interval_ms: a pseudo-terminal delivers a known stream paced
//   at 115 200 or 921 600 baud, written without waiting as a UART delivers
//   it (what the terminal cannot take is lost and counted), while "Start
//   Acq" lists it every 20 or 1000 ms and a user clicks a check box at
//   random moments. Measured: bytes lost, whether the listing is the stream
//   (every byte once, in order), the worst input wait against the same
//   window idle (Idle), and the processor time per MB received (with the
//   window's thread's share of it), against the terminal's, which takes
//   the same stream on a line of its own at the same time.
// - Flood: the stream as fast as the pseudo-terminal takes it: bytes a
//   second, and resident memory per received byte.
// - Drawn/interval_ms: the time from a byte's arrival at the terminal to the
//   first paint of the log after its listing, median and 90th percentile,
//   at the 20 ms and 1000 ms intervals (the terminal: to its window's read).
//
// BRUNSVOLL_BENCH_SECONDS sets each run's length (60 unless set).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/Unit1.h"
#include "app/portwait.h"
#include "app/startup.h"
#include "board.h"
#include "core/application.h"
#include "events.h"
#include "paced_line.h"
#include "support/bench_support.h"
#include "support/peer_terminal.h"
#include "ui/logview.h"
#include "user_input.h"

namespace brunsvoll::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::InputInjector;
using testing::PacedLine;

double RunSeconds() {
  const char* text = std::getenv("BRUNSVOLL_BENCH_SECONDS");
  const double s = text ? std::strtod(text, nullptr) : 0;
  return s > 0 ? s : 60;
}

// The processor time of the process's live threads, in seconds (from each
// thread's schedstat, in nanoseconds), and of the window's thread alone.
// Taken while the window's thread and the port's reader run, and after the
// delivering and the clicking threads have ended, it is the workbench's own.
struct ThreadsCpu {
  double all = 0, window = 0;
};
ThreadsCpu LiveThreadsCpuSeconds() {
  ThreadsCpu cpu;
  const std::string window = std::to_string(getpid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream schedstat(task.path() / "schedstat");
    double ns = 0;
    if (!(schedstat >> ns)) continue;
    cpu.all += ns * 1e-9;
    if (task.path().filename() == window) cpu.window += ns * 1e-9;
  }
  return cpu;
}

// Dialogs that answer as the run needs: the port settings and the interval.
class AnsweringDialogs final : public Dialogs {
 public:
  LineSettings line;
  std::string interval = "1000";
  void MessageBox(const std::string&, const std::string&) override {}
  bool Confirm(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> OpenFile(const OpenFileRequest&) override { return std::nullopt; }
  void ErrorBox(const std::string&, const std::string&) override {}
  std::optional<std::string> EnterText(const std::string&, const std::string&,
                                       const std::string&) override {
    return interval;
  }
  void MessageBoxWithDetail(const std::string&, const std::string&, const std::string&) override {}
  std::optional<std::string> SaveFile(const SaveFileRequest&) override { return std::nullopt; }
  std::optional<LineSettings> PortSettings(const LineSettings&) override { return line; }
  std::optional<CampaignChoice> CampaignSetup(const CampaignChoice&,
                                              const CampaignEstimate&) override {
    return std::nullopt;
  }
  bool ShowProgress(const std::string&, const std::function<ProgressState()>&,
                    const std::function<void()>&) override {
    return false;
  }
};

// Counts the bytes the log's listings hold (two hex digits each), and keeps
// their text when asked.
class ListingCounter final : public Observer {
 public:
  bool keep = false;
  std::size_t digits = 0;
  std::string hex;
  void LogLine(std::string_view line) override {
    for (const char c : line)
      if (c != ' ') {
        ++digits;
        if (keep) hex += c;
      }
  }
  void Status(std::string_view) override {}
  std::size_t Bytes() const { return digits / 2; }
};

// The workbench, connected to `port` at `baud`, acquiring at `interval_ms`.
class Workbench {
 public:
  Workbench(const std::string& port, unsigned baud, int interval_ms, bool keep)
      : app_(dialogs_, PosixFiles(), &listing_), live_(app_) {
    listing_.keep = keep;
    dialogs_.line.baud = baud;
    dialogs_.interval = std::to_string(interval_ms);
    StartUp(app_);
    Form1->Portsettings1->trigger();
    Form1->Acquisitioninterval1->trigger();
    Form1->Edit4->setText(QString::fromStdString(port));
    Form1->Button4->click();
  }
  ~Workbench() {
    delete Form1;
    Form1 = nullptr;
  }
  void Start() { Form1->Button6->click(); }
  void Stop() { Form1->Button7->click(); }
  const ListingCounter& listing() const { return listing_; }
  void ReserveListing(std::size_t digits) { listing_.hex.reserve(digits); }

 private:
  AnsweringDialogs dialogs_;
  ListingCounter listing_;
  Application app_;
  EventLoopPortWait live_;
};

// Runs the event loop until `done` holds, looking every 100 ms (the tests'
// helper looks every 10 ms, which would add its own wake-ups to the
// window's processor time), or until `timeout` has passed.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(100);
  QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
  if (!done()) loop.exec();
  return done();
}

// Runs the event loop until `line` has delivered everything and the ticks
// have listed it (or three seconds more have passed).
void RunUntilListed(PacedLine& line, const Workbench& bench, double seconds) {
  RunUntil([&] { return line.Done(); }, std::chrono::milliseconds(long(seconds * 1000) + 30000));
  RunUntil([&] { return bench.listing().Bytes() >= line.Delivered(); }, 3s);
}

std::map<int, double> idle_worst_ms, idle_p99_ms;  // by seed
std::optional<double> peer_flood_rate;             // bytes a second

void BM_Idle(benchmark::State& state) {
  // As long as a stream runs, so that the worst of as many events is taken.
  const double seconds = RunSeconds();
  testing::Board unused;
  Workbench bench(unused.name(), 115200, 1000, false);
  std::vector<double> waits;
  for (auto _ : state) {
    InputInjector user({{Form1->CheckBox(13), InputInjector::Action::kClick}}, 30ms, 270ms, 17);
    user.Start();
    testing::RunEventsFor(std::chrono::milliseconds(long(seconds * 1000)));
    user.Stop();
    RunUntil([&] { return user.Handled() == user.Posted(); }, 2s);
    waits = user.LatenciesMs();
  }
  idle_worst_ms[17] = testing::Worst(waits);
  idle_p99_ms[17] = testing::Quantile(waits, 0.99);
  state.counters["events"] = double(waits.size());
  state.counters["worst_ms"] = testing::Worst(waits);
  state.counters["p99_ms"] = testing::Quantile(waits, 0.99);
}
BENCHMARK(BM_Idle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_Stream(benchmark::State& state) {
  const auto baud = static_cast<unsigned>(state.range(0));
  const int interval = static_cast<int>(state.range(1));
  const double seconds = RunSeconds();
  const double rate = baud / 10.0;
  // The terminal takes the same stream on a line of its own at the same
  // time, so that both see the same load of the machine.
  PacedLine line, peer_line;
  line.RecordArrivals(false);
  peer_line.RecordArrivals(false);
  Workbench bench(line.name(), baud, interval, true);
  // The kept text grows without copying itself during the run.
  bench.ReserveListing(std::size_t(rate * seconds) * 2 + 4096);
  std::vector<double> waits;
  double cpu = 0, window_cpu = 0, peer_cpu = 0;
  std::size_t peer_shown = 0;
  bool peer_whole = false;
  for (auto _ : state) {
    // No thread of the terminal's side is counted: they start after this
    // and have ended before the second look.
    const ThreadsCpu cpu_before = LiveThreadsCpuSeconds();
    std::optional<PeerTerminal> peer;
    if (PeerAvailable()) {
      peer.emplace(peer_line.name(), baud, true);
      testing::RunEventsFor(500ms);  // the terminal opens and sets its port up
    }
    bench.Start();
    InputInjector user({{Form1->CheckBox(13), InputInjector::Action::kClick}}, 30ms, 270ms, 17);
    const std::string stream = testing::Stream(std::size_t(rate * seconds), 99);
    line.Start(stream, rate);
    if (peer) peer_line.Start(stream, rate);
    user.Start();
    RunUntilListed(line, bench, seconds);
    user.Stop();
    RunUntil([&] { return user.Handled() == user.Posted(); }, 2s);
    if (peer)
      RunUntil([&] { return peer_line.Done() && peer->Shown() >= peer_line.Delivered(); }, 3s);
    line.Stop();
    peer_line.Stop();
    if (peer) {
      peer_cpu = peer->Stop();
      peer_shown = peer->Shown();
      peer_whole = peer->Text() == peer_line.stream();
    }
    const ThreadsCpu cpu_after = LiveThreadsCpuSeconds();
    cpu = cpu_after.all - cpu_before.all;
    window_cpu = cpu_after.window - cpu_before.window;
    bench.Stop();
    waits = user.LatenciesMs();
  }
  const double mb = double(bench.listing().Bytes()) / 1e6;
  const double worst = testing::Worst(waits);
  state.counters["lost"] = double(line.Lost());
  state.counters["listed_whole"] = testing::HexToBytes(bench.listing().hex) == line.stream();
  state.counters["events"] = double(waits.size());
  state.counters["worst_ms"] = worst;
  state.counters["p99_ms"] = testing::Quantile(waits, 0.99);
  if (idle_worst_ms.count(17)) {
    state.counters["worst_vs_idle"] = worst / idle_worst_ms[17];
    state.counters["p99_vs_idle"] = testing::Quantile(waits, 0.99) / idle_p99_ms[17];
  }
  state.counters["cpu_ms_per_MB"] = 1000 * cpu / std::max(mb, 1e-9);
  state.counters["window_share"] = window_cpu / std::max(cpu, 1e-9);
  if (peer_shown > 0) {
    const double peer_per_mb = peer_cpu / (double(peer_shown) / 1e6);
    state.counters["peer_cpu_ms_per_MB"] = 1000 * peer_per_mb;
    state.counters["peer_lost"] = double(peer_line.Lost());
    state.counters["peer_shown_whole"] = peer_whole ? 1 : 0;
    state.counters["cpu_vs_peer"] = cpu / std::max(mb, 1e-9) / peer_per_mb;
  }
}
BENCHMARK(BM_Stream)
    ->ArgNames({"baud", "interval_ms"})
    ->Args({115200, 20})
    ->Args({115200, 1000})
    ->Args({921600, 20})
    ->Args({921600, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_FloodPeer(benchmark::State& state) {
  if (!PeerAvailable()) {
    state.SkipWithError("picocom is not installed");
    return;
  }
  const double seconds = RunSeconds();
  PacedLine line;
  line.RecordArrivals(false);
  PeerTerminal peer(line.name(), 921600, false);
  std::this_thread::sleep_for(500ms);
  for (auto _ : state) {
    line.Start(testing::Stream(1 << 20, 5), 0, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(long(seconds * 1000)));
    line.Stop();
    peer.Stop();
  }
  peer_flood_rate = double(peer.Shown()) / seconds;
  state.counters["bytes_per_s"] = *peer_flood_rate;
  state.counters["resident_B_per_byte"] = double(peer.PeakRss()) / double(peer.Shown());
}
BENCHMARK(BM_FloodPeer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_Flood(benchmark::State& state) {
  const double seconds = RunSeconds();
  PacedLine line;
  line.RecordArrivals(false);
  Workbench bench(line.name(), 921600, 1000, false);
  long resident_before = 0, resident_after = 0;
  for (auto _ : state) {
    resident_before = ResidentBytes();
    bench.Start();
    line.Start(testing::Stream(1 << 20, 5), 0, true);
    testing::RunEventsFor(std::chrono::milliseconds(long(seconds * 1000)));
    line.Stop();
    bench.Stop();
    resident_after = ResidentBytes();
  }
  const double rate = double(bench.listing().Bytes()) / seconds;
  state.counters["bytes_per_s"] = rate;
  if (peer_flood_rate) state.counters["vs_peer"] = rate / *peer_flood_rate;
  state.counters["resident_B_per_byte"] =
      double(resident_after - resident_before) / double(std::max<std::size_t>(1, line.Delivered()));
}
BENCHMARK(BM_Flood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Records, at every paint of the log, how many bytes had been listed.
class PaintRecorder final : public QObject {
 public:
  PaintRecorder(QWidget* view, const ListingCounter& listing) : listing_(listing) {
    view->installEventFilter(this);
  }
  std::vector<std::pair<std::size_t, Clock::time_point>> paints;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) paints.emplace_back(listing_.Bytes(), Clock::now());
    return false;
  }

 private:
  const ListingCounter& listing_;
};

// For each arrival (bytes delivered so far, time), the time until the first
// of `shown` (bytes shown so far, time) that holds it, in milliseconds.
std::vector<double> ArrivalToShown(
    const std::vector<std::pair<std::size_t, Clock::time_point>>& arrivals,
    const std::vector<std::pair<std::size_t, Clock::time_point>>& shown) {
  std::vector<double> delays;
  auto s = shown.begin();
  for (const auto& [bytes, at] : arrivals) {
    while (s != shown.end() && s->first < bytes) ++s;
    if (s == shown.end()) break;
    delays.push_back(std::chrono::duration<double, std::milli>(s->second - at).count());
  }
  return delays;
}

void BM_Drawn(benchmark::State& state) {
  const int interval = static_cast<int>(state.range(0));
  const double seconds = std::min(RunSeconds(), 20.0);
  constexpr double kRate = 11520;  // 115 200 baud
  PacedLine line;
  Workbench bench(line.name(), 115200, interval, false);
  PaintRecorder recorder(Form1->Memo1->viewport(), bench.listing());
  for (auto _ : state) {
    bench.Start();
    line.Start(testing::Stream(std::size_t(kRate * seconds), 7), kRate);
    RunUntilListed(line, bench, seconds);
    testing::RunEventsFor(100ms);
    bench.Stop();
  }
  const std::vector<double> delays = ArrivalToShown(line.Arrivals(), recorder.paints);
  state.counters["arrivals"] = double(delays.size());
  state.counters["median_ms"] = testing::Quantile(delays, 0.5);
  state.counters["p90_ms"] = testing::Quantile(delays, 0.9);
  state.counters["worst_ms"] = testing::Worst(delays);
}
BENCHMARK(BM_Drawn)
    ->ArgName("interval_ms")
    ->Arg(20)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_DrawnPeer(benchmark::State& state) {
  if (!PeerAvailable()) {
    state.SkipWithError("picocom is not installed");
    return;
  }
  const double seconds = std::min(RunSeconds(), 20.0);
  constexpr double kRate = 11520;
  PacedLine line;
  PeerTerminal peer(line.name(), 115200, true);
  std::this_thread::sleep_for(500ms);
  for (auto _ : state) {
    line.Start(testing::Stream(std::size_t(kRate * seconds), 7), kRate);
    while (!line.Done()) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(500ms);
    peer.Stop();
  }
  const std::vector<double> delays = ArrivalToShown(line.Arrivals(), peer.Times());
  state.counters["arrivals"] = double(delays.size());
  state.counters["median_ms"] = testing::Quantile(delays, 0.5);
  state.counters["p90_ms"] = testing::Quantile(delays, 0.9);
  state.counters["worst_ms"] = testing::Worst(delays);
}
BENCHMARK(BM_DrawnPeer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace brunsvoll::bench
