// The campaign against brunsvoll-board processes on pseudo-terminals, the
// whole way: plan, ports, send, receive, check, diagnosis, report.
//
//   BM_OwnCost        2000 frames through one --fast board (answers at once):
//                     what the campaign itself costs a frame (goal: 5 ms)
//   BM_LineRate/1     32 frames through one board at 19200 baud: the time a
//                     frame against the physical limit, (521 + 1024) bytes at
//                     1920 bytes a second (0.805 s); the goal is 1.05 times it.
//                     Its own processor time a frame, while the answers come
//                     at the line rate, against BM_OwnCost's in the same run
//                     (goal: at most twice it: waiting costs nothing)
//   BM_LineRate/4     the same 32 frames shared out over four boards: the wall
//                     time against one board's (goal: at most 0.3)
//   BM_Memory         1000 and 10 000 frames through a --fast board: the
//                     resident memory the run adds, which must not grow with
//                     the number of frames
//   BM_Estimate       the campaign dialog's figures for suites as typed,
//                     counted afresh (no word read before): the default
//                     suites with random:100000:1, and a folder of 1000 and
//                     of 10 000 frame files (read whole). The goal: 50 ms for
//                     a folder of 1000, within the dialog's pause after
//                     typing (it then keeps each word's count, so a word is
//                     read once)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/estimate.h"
#include "campaign/frames.h"
#include "support/bench_support.h"

namespace brunsvoll::bench {
namespace {

using Clock = std::chrono::steady_clock;

// One brunsvoll-board, its port read from its first output line.
class Board {
 public:
  explicit Board(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 2);
      std::vector<char*> argv{const_cast<char*>(BRUNSVOLL_BOARD), const_cast<char*>("--no-link")};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(BRUNSVOLL_BOARD, argv.data());
      _exit(127);
    }
    close(out[1]);
    std::string text;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') text += c;
    close(out[0]);
    port_ = text.starts_with("port ") ? text.substr(5) : "";
  }
  ~Board() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& port() const { return port_; }

 private:
  pid_t pid_ = -1;
  std::string port_;
};

std::string ReportFolder() {
  const auto dir =
      std::filesystem::temp_directory_path() / ("brunsvoll-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  return dir.string();
}

double Cpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Run {
  double seconds = 0, cpu = 0;
  // The processor time a frame from the first result to the last: the
  // frames' own, without the plan's and the report's.
  double cpu_per_frame = 0;
  long peak_added = 0;  // the resident memory the run added at its peak
  campaign::Totals totals;
};

Run Campaign(const std::vector<std::string>& ports, const std::string& suite) {
  campaign::CampaignRequest request;
  request.suites = {suite};
  request.ports = ports;
  request.report = ReportFolder();
  const long before = ResidentBytes();
  long peak = before;
  std::size_t count = 0;
  const double cpu = Cpu();
  double first_cpu = 0, last_cpu = 0;
  const auto start = Clock::now();
  const auto out = campaign::RunCampaign(
      request, PosixPorts(), {},
      [&](const campaign::Progress&) {
        last_cpu = Cpu();
        if (++count == 1) first_cpu = last_cpu;
        if (count % 100 == 0) peak = std::max(peak, ResidentBytes());
      },
      nullptr);
  Run run;
  if (count > 1) run.cpu_per_frame = (last_cpu - first_cpu) / double(count - 1);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu = Cpu() - cpu;
  run.peak_added = std::max(peak, ResidentBytes()) - before;
  run.totals = out.totals;
  if (out.status != campaign::CampaignStatus::kPassed)
    std::fprintf(stderr, "run: %s %zu passed\n", out.error.c_str(), out.totals.passed);
  std::filesystem::remove_all(request.report);
  return run;
}

double fast_cpu_per_frame = 0;  // BM_OwnCost's, in seconds

void BM_OwnCost(benchmark::State& state) {
  Board board({"--fast"});
  Run run;
  for (auto _ : state) run = Campaign({board.port()}, "random:2000:3");
  state.counters["frames_passed"] = static_cast<double>(run.totals.passed);
  state.counters["ms_per_frame_wall"] = 1000 * run.seconds / 2000;
  state.counters["ms_per_frame_cpu"] = 1000 * run.cpu_per_frame;
  fast_cpu_per_frame = run.cpu_per_frame;
}
BENCHMARK(BM_OwnCost)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

constexpr double kPhysicalLimit = (521.0 + 1024.0) / 1920.0;
double one_board_seconds = 0;

void BM_LineRate(benchmark::State& state) {
  const int boards = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<Board>> running;
  std::vector<std::string> ports;
  for (int i = 0; i < boards; ++i) {
    running.push_back(std::make_unique<Board>(std::vector<std::string>{}));
    ports.push_back(running.back()->port());
  }
  Run run;
  for (auto _ : state) run = Campaign(ports, "random:32:1");
  const double per_frame = run.seconds / 32;
  state.counters["frames_passed"] = static_cast<double>(run.totals.passed);
  state.counters["s_per_frame"] = per_frame;
  state.counters["s_per_frame_per_port"] = per_frame * boards;
  state.counters["ratio_to_limit_per_port"] = per_frame * boards / kPhysicalLimit;
  state.counters["ms_per_frame_cpu"] = 1000 * run.cpu_per_frame;
  if (fast_cpu_per_frame > 0)
    state.counters["cpu_vs_fast"] = run.cpu_per_frame / fast_cpu_per_frame;
  if (boards == 1) one_board_seconds = run.seconds;
  if (boards > 1 && one_board_seconds > 0)
    state.counters["wall_ratio_to_one_board"] = run.seconds / one_board_seconds;
}
BENCHMARK(BM_LineRate)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

long memory_1000 = 0;

void BM_Memory(benchmark::State& state) {
  Board board({"--fast"});
  const auto frames = static_cast<std::size_t>(state.range(0));
  Run run;
  for (auto _ : state) run = Campaign({board.port()}, "random:" + std::to_string(frames) + ":5");
  state.counters["frames_passed"] = static_cast<double>(run.totals.passed);
  state.counters["peak_added_KiB"] = run.peak_added / 1024.0;
  if (frames == 1000) memory_1000 = run.peak_added;
  if (frames > 1000 && memory_1000 > 0)
    state.counters["added_KiB_beyond_1000_frames"] = (run.peak_added - memory_1000) / 1024.0;
}
BENCHMARK(BM_Memory)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A folder of `files` binary frame files, made once for the benchmark.
std::string FrameFolder(std::size_t files) {
  std::string name = "brunsvoll-bench-frames-";
  name.append(std::to_string(getpid())).append("-").append(std::to_string(files));
  const auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(dir);
  const auto frame = campaign::FrameByName("cos-1-1000");
  for (std::size_t i = 0; i < files; ++i) {
    std::string file = "f";
    file.append(std::to_string(i)).append(".bin");
    std::ofstream out(dir / file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(frame->data()),
              static_cast<std::streamsize>(frame->size()));
  }
  return dir.string();
}

void BM_Estimate(benchmark::State& state) {
  const auto files = static_cast<std::size_t>(state.range(0));
  const std::string folder = files ? FrameFolder(files) : "";
  const std::vector<std::string> suites =
      files ? std::vector<std::string>{folder}
            : std::vector<std::string>{"impulses", "harmonics", "constant", "edges",
                                       "random:100000:1"};
  std::string text;
  for (auto _ : state) {
    campaign::RunEstimate estimate("", 19200);
    text = estimate.Text(suites);
    benchmark::DoNotOptimize(text);
  }
  state.SetLabel(text);
  if (!folder.empty()) std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Estimate)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brunsvoll::bench
