// The campaign over network ports beside the same campaign on local ports,
// in one run: brunsvoll-board processes on pseudo-terminals, each behind
// Debian's ser2net (telnet(rfc2217) on a loopback port) for the network
// side.
//
//   BM_NetLineRate/0 and /1   32 frames at 19200 baud through one board, on
//                     its pseudo-terminal (0) and through rfc2217:// (1): the
//                     seconds a frame; the goal is the network's within 1.05
//                     of the local pty's (the line is the limit)
//   BM_NetOwnCost/0 and /1    1000 frames through one --fast board, local and
//                     over rfc2217://: the campaign's own cost a frame (its
//                     processor time; the wall time beside it); the goal is
//                     the network's within 2 ms of the local pty's
//   BM_NetFourServers/4       the 32 frames of /1 shared out over four boards
//                     behind four servers: the wall time against one board's
//                     (goal: a quarter, at most 0.3)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board_process.h"
#include "campaign/campaign.h"
#include "ser2net.h"
#include "tempdir.h"

namespace brunsvoll::bench {
namespace {

using Clock = std::chrono::steady_clock;
using testing::BoardProcess;
using testing::Ser2net;
using testing::TempDir;

double Cpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Run {
  double seconds = 0, cpu = 0;
  std::size_t passed = 0;
};

Run Campaign(const std::vector<std::string>& ports, const std::string& suite) {
  TempDir report;
  campaign::CampaignRequest request;
  request.suites = {suite};
  request.ports = ports;
  request.report = report / "report";
  const double cpu = Cpu();
  const auto start = Clock::now();
  const auto out = campaign::RunCampaign(request, PosixPorts(), {}, {}, nullptr);
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu = Cpu() - cpu;
  run.passed = out.totals.passed;
  if (out.status != campaign::CampaignStatus::kPassed)
    std::fprintf(stderr, "run: %s %zu passed\n", out.error.c_str(), out.totals.passed);
  return run;
}

// Boards, each on its pseudo-terminal, and (for the network) a server in
// front of each.
struct Lab {
  Lab(int boards, bool network, std::vector<std::string> args) {
    for (int i = 0; i < boards; ++i) {
      dirs.push_back(std::make_unique<TempDir>());
      std::vector<std::string> a{"--no-link"};
      a.insert(a.end(), args.begin(), args.end());
      running.push_back(std::make_unique<BoardProcess>(*dirs.back(), a));
      if (!network) {
        ports.push_back(running.back()->Port());
        continue;
      }
      servers.push_back(std::make_unique<Ser2net>(
          *dirs.back(), std::vector<Ser2net::Connection>{{true, running.back()->Port()}}));
      if (!servers.back()->Listening()) std::fprintf(stderr, "ser2net did not start\n");
      ports.push_back(servers.back()->Name());
    }
  }
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::unique_ptr<BoardProcess>> running;
  std::vector<std::unique_ptr<Ser2net>> servers;
  std::vector<std::string> ports;
};

double line_local = 0, line_network = 0, cost_local = 0;

void BM_NetLineRate(benchmark::State& state) {
  const bool network = state.range(0) == 1;
  Lab lab(1, network, {});
  Run run;
  for (auto _ : state) run = Campaign(lab.ports, "random:32:1");
  const double per_frame = run.seconds / 32;
  state.counters["frames_passed"] = static_cast<double>(run.passed);
  state.counters["s_per_frame"] = per_frame;
  (network ? line_network : line_local) = per_frame;
  if (network && line_local > 0) state.counters["ratio_to_local_pty"] = per_frame / line_local;
}
BENCHMARK(BM_NetLineRate)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_NetOwnCost(benchmark::State& state) {
  const bool network = state.range(0) == 1;
  Lab lab(1, network, {"--fast"});
  Run run;
  for (auto _ : state) run = Campaign(lab.ports, "random:1000:3");
  const double cpu_ms = 1000 * run.cpu / 1000;
  state.counters["frames_passed"] = static_cast<double>(run.passed);
  state.counters["ms_per_frame_cpu"] = cpu_ms;
  state.counters["ms_per_frame_wall"] = 1000 * run.seconds / 1000;
  if (!network) cost_local = cpu_ms;
  if (network) state.counters["cpu_ms_beyond_local_pty"] = cpu_ms - cost_local;
}
BENCHMARK(BM_NetOwnCost)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_NetFourServers(benchmark::State& state) {
  const int boards = static_cast<int>(state.range(0));
  Lab lab(boards, true, {});
  Run run;
  for (auto _ : state) run = Campaign(lab.ports, "random:32:1");
  state.counters["frames_passed"] = static_cast<double>(run.passed);
  state.counters["s_per_frame"] = run.seconds / 32;
  if (line_network > 0)
    state.counters["wall_ratio_to_one_server"] = run.seconds / 32 / line_network;
}
BENCHMARK(BM_NetFourServers)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace brunsvoll::bench
