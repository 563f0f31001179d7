// The campaign's history at the scale of years of nightly runs: 1000 nights
// of 10 000 frames (10 million result rows), built through the history's own
// writer (history::Recorder, as brunsvoll-sweep --history records a run).
//
//   BM_Compare   a new 10 000-frame run compared with the last one, frame by
//                frame as the results come (each looked up and kept for the
//                run's transaction); goal: under 100 ms
//   BM_Frame     --frame NAME: the frame's verdict, max error and SQNR in
//                each of the 1000 runs; goal: under 50 ms
//   BM_Record    what recording adds to a campaign per frame: comparing,
//                keeping and the closing transaction; goal: under 1 ms
//   BM_Size      the file's bytes per result row; goal: under 100
//   BM_Memory    the resident memory a run's recording adds at its peak, in
//                a history of 100 and of 1000 nights, and for runs of 1000
//                and 10 000 frames: flat in both
//
// Building the history takes a few minutes; BRUNSVOLL_BENCH_HISTORY=FILE
// keeps it in FILE for the next runs (nights are added until it holds 1000).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "campaign/frames.h"
#include "history/reader.h"
#include "history/recorder.h"
#include "support/bench_support.h"

namespace brunsvoll::bench {
namespace {

using Clock = std::chrono::steady_clock;
using campaign::FrameResult;
using campaign::Verdict;

constexpr std::size_t kFrames = 10000;

// 1000 nights, or BRUNSVOLL_BENCH_NIGHTS for a quicker look.
std::size_t Nights() {
  const char* n = std::getenv("BRUNSVOLL_BENCH_NIGHTS");
  return n && *n ? static_cast<std::size_t>(std::atol(n)) : 1000;
}
const std::size_t kNights = Nights();

// The benchmark's folder, removed at the end with what it holds.
std::string g_dir;

// The names of a nightly run: the built-in suites and random frames, 10 000.
const std::vector<std::string>& FrameNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    std::string error;
    for (const char* suite : {"impulses", "harmonics", "constant", "random:9672:7"}) {
      const auto s = campaign::BuiltinSuite::Named(suite, error);
      for (std::size_t i = 0; i < s->size(); ++i) out.push_back(s->FrameName(i));
    }
    return out;
  }();
  return names;
}

// Night `night`'s result of frame `i`: passes with an SQNR near 60 dB, but
// for a few nights in every fifty in which 72 frames fail.
FrameResult NightResult(std::size_t night, std::size_t i, std::mt19937& random) {
  FrameResult r;
  r.index = i;
  r.suite = i < 65 ? 0 : i < 321 ? 1 : i < 328 ? 2 : 3;
  r.name = FrameNames()[i];
  r.port = "/dev/ttyUSB0";
  r.checked = true;
  r.tolerance = 64;
  const bool fails = night % 50 >= 47 && i < 72;
  r.verdict = fails ? Verdict::kFail : Verdict::kPass;
  std::uniform_real_distribution<double> spread(0, 1);
  r.max_error = fails ? 4096.0L : static_cast<long double>(50 * spread(random));
  r.noise = 1;
  r.signal = std::pow(10.0L, static_cast<long double>(6 + 0.1 * spread(random)));
  r.exactness = fails ? campaign::BitExact::kNo : campaign::BitExact::kYes;
  r.diagnosis = fails ? "flip-bit: the answer is the reference with: bit 12 of bin 37's "
                        "imaginary word"
                      : "none";
  return r;
}

struct Recorded {
  double note_seconds = 0;   // the results noted (compared and kept)
  double close_seconds = 0;  // the closing transaction
  long peak_added = 0;       // resident memory added at the peak
};

// Records one night of `frames` results; with `close` false the run is
// compared and kept but never recorded.
Recorded RecordNight(const std::string& path, std::size_t night, std::size_t frames,
                     bool close = true) {
  std::mt19937 random(static_cast<unsigned>(night));
  const long before = ResidentBytes();
  long peak = before;
  Recorded out;
  std::string error;
  auto recorder = history::Recorder::Open(
      path, {"night " + std::to_string(night), "/dev/ttyUSB0", false, "", "bench"}, error);
  if (!recorder) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  recorder->Begin({"impulses", "harmonics", "constant", "random:9672:7"});
  std::vector<FrameResult> results;
  results.reserve(frames);
  for (std::size_t i = 0; i < frames; ++i) results.push_back(NightResult(night, i, random));
  campaign::Totals totals;
  const auto start = Clock::now();
  for (std::size_t i = 0; i < frames; ++i) {
    recorder->Note(results[i]);
    campaign::Tally(totals, results[i]);
    if (i % 500 == 0) peak = std::max(peak, ResidentBytes());
  }
  out.note_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (close) {
    const auto closing = Clock::now();
    campaign::HistoryOutline outline;
    if (!recorder->Close(totals, {}, outline, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    out.close_seconds = std::chrono::duration<double>(Clock::now() - closing).count();
  }
  recorder.reset();
  out.peak_added = std::max(peak, ResidentBytes()) - before;
  return out;
}

std::size_t RunsIn(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  std::size_t runs = 0;
  std::string error;
  history::ListRuns(
      path, [&](const std::string&) { ++runs; }, error);
  return runs;
}

struct Bench {
  std::string dir;
  std::string path;
  bool keep = false;
  long memory_at_100 = 0, memory_at_1000 = 0;
};

Bench& TheBench() {
  static Bench b = [] {
    Bench bench;
    bench.dir = (std::filesystem::temp_directory_path() /
                 ("brunsvoll-bench-history-" + std::to_string(getpid())))
                    .string();
    std::filesystem::create_directories(bench.dir);
    g_dir = bench.dir;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(g_dir, ec);
    });
    // SQLite's temporary files (the run's kept results) go there too.
    if (!std::getenv("SQLITE_TMPDIR")) setenv("SQLITE_TMPDIR", bench.dir.c_str(), 1);
    const char* kept = std::getenv("BRUNSVOLL_BENCH_HISTORY");
    bench.keep = kept && *kept;
    bench.path = bench.keep ? kept : bench.dir + "/nightly.db";
    const auto start = Clock::now();
    for (std::size_t night = RunsIn(bench.path) + 1; night <= kNights; ++night) {
      const Recorded r = RecordNight(bench.path, night, kFrames);
      if (night == std::min<std::size_t>(100, kNights / 10)) bench.memory_at_100 = r.peak_added;
      if (night == kNights) bench.memory_at_1000 = r.peak_added;
      if (night % 100 == 0)
        std::fprintf(stderr, "history: %zu nights, %.0f s\n", night,
                     std::chrono::duration<double>(Clock::now() - start).count());
    }
    return bench;
  }();
  return b;
}

void BM_Compare(benchmark::State& state) {
  Bench& b = TheBench();
  Recorded r;
  for (auto _ : state) r = RecordNight(b.path, kNights + 1, kFrames, false);
  state.counters["ms_compare_10000_frames"] = 1000 * r.note_seconds;
  state.counters["us_per_frame"] = 1e6 * r.note_seconds / kFrames;
}
BENCHMARK(BM_Compare)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Frame(benchmark::State& state) {
  Bench& b = TheBench();
  std::size_t lines = 0;
  double seconds = 0;
  for (auto _ : state) {
    lines = 0;
    std::string error;
    const auto start = Clock::now();
    if (!history::ListFrame(
            b.path, "random-7-4711", [&](const std::string&) { ++lines; }, error))
      state.SkipWithError(error.c_str());
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["runs_listed"] = static_cast<double>(lines);
  state.counters["ms"] = 1000 * seconds;
}
BENCHMARK(BM_Frame)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Record(benchmark::State& state) {
  Bench& b = TheBench();
  Recorded r;
  for (auto _ : state) r = RecordNight(b.path, kNights + 1, kFrames);
  state.counters["ms_close"] = 1000 * r.close_seconds;
  state.counters["us_per_frame"] = 1e6 * (r.note_seconds + r.close_seconds) / kFrames;
}
BENCHMARK(BM_Record)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Size(benchmark::State& state) {
  Bench& b = TheBench();
  double bytes = 0, rows = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const char* suffix : {"", "-wal"}) {
      struct stat st {};
      if (::stat((b.path + suffix).c_str(), &st) == 0) bytes += static_cast<double>(st.st_size);
    }
    rows = 0;
    std::string error;
    history::ListRuns(
        b.path,
        [&](const std::string& line) { rows += std::stod(line.substr(line.find("totals: ") + 8)); },
        error);
  }
  state.counters["result_rows"] = rows;
  state.counters["MB"] = bytes / 1e6;
  state.counters["bytes_per_result_row"] = bytes / rows;
}
BENCHMARK(BM_Size)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Memory(benchmark::State& state) {
  Bench& b = TheBench();
  const auto frames = static_cast<std::size_t>(state.range(0));
  Recorded r;
  for (auto _ : state) r = RecordNight(b.path, kNights + 2, frames, false);
  state.counters["peak_added_KiB"] = r.peak_added / 1024.0;
  if (frames == kFrames && b.memory_at_1000 > 0) {
    state.counters["built_night_100_KiB"] = b.memory_at_100 / 1024.0;
    state.counters["built_night_1000_KiB"] = b.memory_at_1000 / 1024.0;
  }
}
BENCHMARK(BM_Memory)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace brunsvoll::bench
