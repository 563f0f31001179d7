// Before the board: the vectors for the RTL's simulation and the Icarus
// Verilog test bench over them.
//
//   BM_Export        brunsvoll-sweep --export's work on the built-in suites
//                    (357 frames): the time a frame (goal: under 1 ms)
//   BM_IcarusBench   the bench of the board's RTL (tests/hdl/tb_vectors.v)
//                    built once and run once over the 357 exported frames:
//                    the wall time (goal: under a minute) and the simulated
//                    clock cycles a frame
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "campaign/vectors.h"

namespace brunsvoll::bench {
namespace {

using Clock = std::chrono::steady_clock;
const std::vector<std::string> kBuiltInSuites = {"impulses", "harmonics", "constant", "edges",
                                                 "random:20:7"};

std::string Folder() {
  const auto dir =
      std::filesystem::temp_directory_path() / ("brunsvoll-bench-sim-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

campaign::ExportOutcome Export(const std::string& dir) {
  campaign::ExportRequest request;
  request.suites = kBuiltInSuites;
  request.dir = dir;
  return campaign::ExportVectors(request);
}

void BM_Export(benchmark::State& state) {
  const std::string dir = Folder();
  campaign::ExportOutcome out;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    out = Export(dir + "/vectors");
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  if (!out.ok) state.SkipWithError(out.error.c_str());
  state.counters["frames"] = static_cast<double>(out.frames);
  state.counters["ms_per_frame"] = out.frames ? 1000 * seconds / out.frames : 0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Export)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IcarusBench(benchmark::State& state) {
  if (::access(IVERILOG, X_OK) != 0 || ::access(VVP, X_OK) != 0) {
    state.SkipWithError("iverilog or vvp is not installed");
    return;
  }
  const std::string dir = Folder();
  const auto out = Export(dir + "/vectors");
  std::string sources = std::string(BENCH_DIR) + "/tb_vectors.v";
  for (const auto& e : std::filesystem::directory_iterator(HDL_DIR))
    if (e.path().extension() == ".v") sources.append(" ").append(e.path().string());
  // Built by appending (GCC 12 at -O3 warns about some chains of +).
  std::string build = IVERILOG;
  build.append(" -g2012 -o ").append(dir).append("/tb.vvp ").append(sources);
  build.append(" 2>").append(dir).append("/log");
  std::string run = "cd ";
  run.append(dir).append("/vectors && ").append(VVP).append(" -n ../tb.vvp >");
  run.append(dir).append("/out");
  double build_seconds = 0, run_seconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    if (std::system(build.c_str()) != 0) state.SkipWithError("the bench does not build");
    build_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    if (std::system(run.c_str()) != 0) state.SkipWithError("the bench failed");
    run_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  // "tb_vectors: 357 frames, 357 answers, 731527 cycles"
  std::ifstream text(dir + "/out");
  std::string word, last;
  double frames = 0, cycles = 0;
  while (text >> word) {
    if (word == "frames,") frames = std::stod(last);
    if (word == "cycles") cycles = std::stod(last);
    last = word;
  }
  state.counters["frames"] = static_cast<double>(out.frames);
  state.counters["build_s"] = build_seconds;
  state.counters["run_s"] = run_seconds;
  state.counters["cycles_per_frame"] = frames > 0 ? cycles / frames : 0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_IcarusBench)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace brunsvoll::bench
