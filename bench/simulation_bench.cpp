// Before the board: the vectors for the RTL's simulation, the Icarus
// Verilog test bench over them, and the Verilated RTL as the board.
//
//   BM_Export        brunsvoll-sweep --export's work on the built-in suites
//                    (357 frames): the time a frame (goal: under 1 ms)
//   BM_IcarusBench   the bench of the board's RTL (tests/hdl/tb_vectors.v
//                    with the build's BRUNSVOLL_RTL_SOURCES, hdl/ by default)
//                    built once and run once over the 357 exported frames:
//                    the wall time (goal: under a minute) and the simulated
//                    clock cycles a frame
//   BM_RtlEngine     the 357 frames through the Verilated RTL engine in this
//                    process: its CPU time a frame and the cycles a frame
//   BM_Board/0, /1   a campaign of the 357 frames against brunsvoll-board
//                    --fast, the C++ board (/0) and the RTL's (/1, --rtl):
//                    the board's CPU time a frame (goal for --rtl: under
//                    20 ms) and the campaign's wall time (goal: under 10 s)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "campaign/campaign.h"
#include "campaign/frames.h"
#include "campaign/plan.h"
#include "campaign/vectors.h"
#include "rtl_sources.h"
#include "tools/board/rtl/rtl_engine.h"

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
  for (const char* source : kRtlSources) sources.append(" ").append(source);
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

double Cpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Every frame of the built-in suites, as a campaign sends them.
std::vector<campaign::FrameBytes> BuiltInFrames() {
  campaign::Plan plan;
  std::string error;
  for (const std::string& suite : kBuiltInSuites) campaign::AddSuites(suite, {}, "", plan, error);
  std::vector<campaign::FrameBytes> frames;
  for (std::size_t i = 0; i < plan.size(); ++i)
    if (const auto f = plan.Frame(i); f.bytes) frames.push_back(*f.bytes);
  return frames;
}

void BM_RtlEngine(benchmark::State& state) {
  const std::vector<campaign::FrameBytes> frames = BuiltInFrames();
  std::string error;
  double cpu = 0;
  std::uint64_t cycles = 0;
  std::size_t answers = 0;
  for (auto _ : state) {
    const auto engine = board::RtlEngine::Make(error);
    if (!engine) {
      state.SkipWithError(error.c_str());
      return;
    }
    const double start = Cpu();
    const std::uint64_t before = engine->cycles();
    answers = 0;
    for (const auto& frame : frames) answers += engine->Feed(frame).size();
    cpu = Cpu() - start;
    cycles = engine->cycles() - before;
  }
  if (answers != frames.size()) state.SkipWithError("a frame had no answer");
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["cpu_ms_per_frame"] = 1000 * cpu / static_cast<double>(frames.size());
  state.counters["cycles_per_frame"] =
      static_cast<double>(cycles) / static_cast<double>(frames.size());
}
BENCHMARK(BM_RtlEngine)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One brunsvoll-board --fast in `dir`, its port read from its first output
// line; its CPU time once it has ended.
class Board {
 public:
  Board(const std::string& dir, bool rtl) {
    int out[2];
    if (pipe(out) != 0) std::abort();
    const std::string err = dir + "/board.err";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      const int log = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, 2);
      setenv("TMPDIR", dir.c_str(), 1);
      std::vector<const char*> argv{BRUNSVOLL_BOARD, "--no-link", "--fast"};
      if (rtl) argv.push_back("--rtl");
      argv.push_back(nullptr);
      execv(BRUNSVOLL_BOARD, const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(out[1]);
    std::string text;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') text += c;
    close(out[0]);
    port_ = text.starts_with("port ") ? text.substr(5) : "";
  }
  ~Board() { Stop(); }
  const std::string& port() const { return port_; }
  // Ends it; the CPU seconds it used.
  double Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      rusage u{};
      wait4(pid_, nullptr, 0, &u);
      pid_ = -1;
      cpu_ = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return cpu_;
  }

 private:
  pid_t pid_ = -1;
  std::string port_;
  double cpu_ = 0;
};

void BM_Board(benchmark::State& state) {
  const bool rtl = state.range(0) == 1;
  const std::string dir = Folder();
  double wall = 0, board_cpu = 0;
  campaign::CampaignOutcome out;
  for (auto _ : state) {
    Board board(dir, rtl);
    if (board.port().empty()) {
      state.SkipWithError("the board did not start");
      break;
    }
    campaign::CampaignRequest request;
    request.suites = kBuiltInSuites;
    request.ports = {board.port()};
    request.report = dir + "/report";
    const auto start = Clock::now();
    out = campaign::RunCampaign(request, PosixPorts(), {}, {}, nullptr);
    wall = std::chrono::duration<double>(Clock::now() - start).count();
    board_cpu = board.Stop();
  }
  if (out.status != campaign::CampaignStatus::kPassed) state.SkipWithError("the campaign failed");
  const double frames = static_cast<double>(out.totals.frames);
  state.counters["frames"] = frames;
  state.counters["wall_s"] = wall;
  state.counters["board_cpu_ms_per_frame"] = frames > 0 ? 1000 * board_cpu / frames : 0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Board)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace brunsvoll::bench
