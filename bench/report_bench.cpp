// The campaign's report of many frames, made up from one judged frame and
// written through the report writer, and its page read by a browser.
//
//   BM_ReportWrite/N/K  N frames (1000 or 10 000), K = 0: every one failing
//                       by the same flipped bit (the page's longest rows), K
//                       = 1: every one passing. The whole report's time a
//                       frame, the time of putting the files together at the
//                       end (the page among them), the page's size, and the
//                       resident memory the writer added at its peak, which
//                       must not grow with the number of frames. The goal: a
//                       page of at most 5 MB for 10 000 frames
//   BM_ReportRender/N   headless chromium reading the page of N failing
//                       frames until every chart of its opening has drawn
//                       (--dump-dom): the wall time. The goal: a few seconds
//                       for 10 000
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "campaign/frames.h"
#include "campaign/report.h"
#include "run_process.h"
#include "support/bench_support.h"
#include "tools/board/board.h"

namespace brunsvoll::bench {
namespace {

using Clock = std::chrono::steady_clock;

std::string Folder(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("brunsvoll-bench-report-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// One frame judged: its answer the board's, with bit 12 of bin 37's
// imaginary word flipped when `failing`.
campaign::FrameResult Judged(bool failing) {
  const campaign::FrameBytes frame = *campaign::FrameByName("random-1-1");
  std::array<std::uint32_t, 128> words{};
  for (std::size_t n = 0; n < 128; ++n)
    for (std::size_t b = 0; b < 4; ++b) words[n] = words[n] << 8 | frame[9 + 4 * n + b];
  std::vector<std::uint8_t> answer = board::EncodeBins(board::BoardFft(words));
  if (failing) answer[8 * 37 + 4 + 2] ^= 0x10;
  campaign::FrameResult r;
  campaign::Judge(frame, answer, campaign::JudgeRules{}, r);
  r.port = "/dev/ttyUSB0";
  r.seconds = 0.805;
  return r;
}

struct Written {
  double seconds = 0, finish_seconds = 0;
  long page_bytes = 0, peak_added = 0;
};

// Writes the report of `frames` copies of `model` in four suites into `dir`.
Written Write(const std::string& dir, const campaign::FrameResult& model, std::size_t frames) {
  Written w;
  const long before = ResidentBytes();
  long peak = before;
  const auto start = Clock::now();
  campaign::ReportWriter report;
  std::string error;
  if (!report.Open(dir, {"one", "two", "three", "four"}, "Many frames", error)) std::abort();
  for (std::size_t i = 0; i < frames; ++i) {
    campaign::FrameResult r = model;
    r.index = i;
    r.suite = i * 4 / frames;
    r.name = "random-" + std::to_string(i) + "-1";
    report.Take(std::move(r));
    if (i % 500 == 0) peak = std::max(peak, ResidentBytes());
  }
  campaign::RunSummary run;
  run.ports.push_back({"/dev/ttyUSB0", frames, false, 0});
  run.done = run.total = frames;
  const auto finish = Clock::now();
  if (!report.Finish(run, error)) std::abort();
  const auto end = Clock::now();
  w.seconds = std::chrono::duration<double>(end - start).count();
  w.finish_seconds = std::chrono::duration<double>(end - finish).count();
  w.peak_added = std::max(peak, ResidentBytes()) - before;
  struct stat st {};
  if (::stat((dir + "/report.html").c_str(), &st) == 0) w.page_bytes = st.st_size;
  return w;
}

std::map<long, long> peak_by_frames;

void BM_ReportWrite(benchmark::State& state) {
  const auto frames = static_cast<std::size_t>(state.range(0));
  const bool failing = state.range(1) == 0;
  const campaign::FrameResult model = Judged(failing);
  const std::string dir = Folder("write");
  Written w;
  for (auto _ : state) w = Write(dir, model, frames);
  state.counters["ms_a_frame"] = w.seconds * 1e3 / static_cast<double>(frames);
  state.counters["finish_s"] = w.finish_seconds;
  state.counters["page_MB"] = static_cast<double>(w.page_bytes) / 1e6;
  state.counters["peak_added_KiB"] = static_cast<double>(w.peak_added) / 1024.0;
  if (failing) peak_by_frames[state.range(0)] = w.peak_added;
  if (failing && frames > 1000 && peak_by_frames.count(1000))
    state.counters["added_KiB_beyond_1000_frames"] =
        static_cast<double>(w.peak_added - peak_by_frames[1000]) / 1024.0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReportWrite)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_ReportRender(benchmark::State& state) {
  const auto frames = static_cast<std::size_t>(state.range(0));
  const std::string dir = Folder("render");
  Write(dir + "/report", Judged(true), frames);
  bool drawn = false;
  for (auto _ : state) {
    const auto r =
        testing::RunProcess({"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
                             "--user-data-dir=" + dir + "/chromium", "--window-size=1280,1000",
                             "--dump-dom", "file://" + dir + "/report/report.html"},
                            "", dir, {"HOME=" + dir}, 120);
    drawn = r.status == 0 && r.out.find("data-charts-drawn") != std::string::npos;
  }
  state.counters["charts_drawn"] = drawn ? 1 : 0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReportRender)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace brunsvoll::bench
