// The shell: start-up, the log's append cost as it grows, and conversion.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "app/Unit1.h"
#include "app/startup.h"
#include "core/application.h"
#include "hexfile/convert.h"
#include "support/bench_support.h"

namespace brunsvoll::bench {
namespace {

// From nothing to the main window shown, with the hidden graph window.
void BM_StartUpToMainWindowShown(benchmark::State& state) {
  SilentDialogs dialogs;
  Application app(dialogs, PosixFiles());
  for (auto _ : state) {
    StartUp(app);
    QApplication::processEvents();
    state.PauseTiming();
    delete Form1;
    Form1 = nullptr;
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToMainWindowShown)->Unit(benchmark::kMillisecond);

// A whole process: brunsvoll-batch started with an empty script, up to its
// exit (the window is created and shown on the way).
void BM_BatchProcessStartAndExit(benchmark::State& state) {
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stderr)) _exit(127);
      execl(BRUNSVOLL_BATCH, BRUNSVOLL_BATCH, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_BatchProcessStartAndExit)->Unit(benchmark::kMillisecond);

// One handler's worth of output (128 lines of 88 characters, the width of a
// full reception line) appended to a log that already holds range(0) lines,
// with the ratio of each log size's mean to the empty log's, measured in the
// same run.
double append_empty_log_ns = 0;

void BM_Append128LogLines(benchmark::State& state) {
  SilentDialogs dialogs;
  Application app(dialogs, PosixFiles());
  StartUp(app);
  const std::string line(88, '7');
  malloc_trim(0);
  const long before = ResidentBytes();
  for (long i = 0; i < state.range(0); i += 10000) {
    for (long j = i; j < i + 10000 && j < state.range(0); ++j) Form1->Log().Append(line);
    Form1->Log().Flush();
  }
  QApplication::processEvents();
  const long after = ResidentBytes();
  if (state.range(0) > 0)
    state.counters["bytes_per_stored_line"] = double(after - before) / double(state.range(0));
  double total_ns = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 128; ++i) Form1->Log().Append(line);
    Form1->Log().Flush();
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(ns / 1e9);
    total_ns += ns;
  }
  const double mean_ns = total_ns / double(state.iterations());
  if (state.range(0) == 0)
    append_empty_log_ns = mean_ns;
  else if (append_empty_log_ns > 0)
    state.counters["ratio_to_empty_log"] = mean_ns / append_empty_log_ns;
  delete Form1;
  Form1 = nullptr;
  QApplication::processEvents();
}
BENCHMARK(BM_Append128LogLines)
    ->Arg(0)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// "Convert to bin" of a 16384-digit script: files on disk, the whole job.
void BM_Convert16384DigitScript(benchmark::State& state) {
  char dir[] = "/tmp/brunsvoll-bench-XXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string script = std::string(dir) + "/s.asm";
  const std::string binary = std::string(dir) + "/s.bin";
  {
    std::ofstream out(script);
    for (int i = 0; i < 16384 / 8; ++i) out << "0123ABCD" << (i % 8 == 7 ? "\r\n" : " ");
  }
  ConversionVars vars;
  std::array<std::uint8_t, kTxBufSize> buf{};
  std::int32_t len = 0;
  for (auto _ : state) {
    ConvertToBin(PosixFiles(), script, binary, vars, buf, len);
    benchmark::DoNotOptimize(len);
  }
  std::remove(script.c_str());
  std::remove(binary.c_str());
  rmdir(dir);
}
BENCHMARK(BM_Convert16384DigitScript)->Unit(benchmark::kMicrosecond);

// Answers the save dialog with one path, every time.
class SaveToDialogs final : public Dialogs {
 public:
  explicit SaveToDialogs(std::string path) : path_(std::move(path)) {}
  void MessageBox(const std::string&, const std::string&) override { ++failures; }
  bool Confirm(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> OpenFile(const OpenFileRequest&) override { return std::nullopt; }
  void ErrorBox(const std::string&, const std::string&) override { ++failures; }
  void MessageBoxWithDetail(const std::string&, const std::string&, const std::string&) override {
    ++failures;
  }
  std::optional<std::string> SaveFile(const SaveFileRequest&) override { return path_; }
  std::optional<LineSettings> PortSettings(const LineSettings&) override { return std::nullopt; }
  std::optional<std::string> EnterText(const std::string&, const std::string&,
                                       const std::string&) override {
    return std::nullopt;
  }
  std::optional<CampaignChoice> CampaignSetup(const CampaignChoice&,
                                              const CampaignEstimate&) override {
    return std::nullopt;
  }
  bool ShowProgress(const std::string&, const std::function<ProgressState()>&,
                    const std::function<void()>&) override {
    return false;
  }
  int failures = 0;

 private:
  std::string path_;
};

// Peak resident memory since the last reset, in bytes, and the reset.
long PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  return 0;
}
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// File > Save of a log of range(0) lines of 88 characters (full reception
// lines), through the handler: the dialog's answer, every line out to a
// file beside the target, synced and renamed over it. The counters give the
// file's size and the memory the save takes beyond the log it saves.
void BM_SaveLog(benchmark::State& state) {
  char dir[] = "/tmp/brunsvoll-bench-XXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string path = std::string(dir) + "/log.txt";
  SaveToDialogs dialogs(path);
  Application app(dialogs, PosixFiles());
  StartUp(app);
  const std::string line(88, '7');
  for (long i = 0; i < state.range(0); i += 10000) {
    for (long j = i; j < i + 10000 && j < state.range(0); ++j) Form1->Log().Append(line);
    Form1->Log().Flush();
  }
  QApplication::processEvents();
  const long before = ResidentBytes();
  long peak = 0;
  for (auto _ : state) {
    ResetPeakResident();
    Form1->Save1->trigger();
    peak = std::max(peak, PeakResidentBytes());
  }
  const long extra = peak - before;
  struct stat st {};
  stat(path.c_str(), &st);
  state.counters["file_bytes"] = double(st.st_size);
  state.counters["resident_bytes_before"] = double(before);
  state.counters["peak_resident_bytes"] = double(peak);
  state.counters["extra_peak_bytes"] = double(extra);
  state.counters["extra_over_resident"] = double(extra) / double(before);
  if (dialogs.failures) state.SkipWithError("the save failed");
  delete Form1;
  Form1 = nullptr;
  std::remove(path.c_str());
  rmdir(dir);
}
BENCHMARK(BM_SaveLog)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brunsvoll::bench
