// brunsvoll-sweep: a regression campaign of the board's FFT over suites of
// frames, on one or more ports at once, with a report for a CI server and a
// person (see kUsage and docs/campaign.md).
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>

#include "campaign/campaign.h"
#include "campaign/outputs.h"
#include "campaign/replay.h"
#include "campaign/text.h"
#include "core/filelayer.h"
#include "tools/sweep/export.h"
#include "tools/sweep/options.h"
#include "tools/sweep/progress.h"

namespace {

using namespace brunsvoll;

std::atomic<bool> g_stop{false};

// The first Ctrl-C (or SIGTERM) stops after the frames being run; a second
// one ends the program at once.
void OnSignal(int) {
  g_stop.store(true);
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

void InstallSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int Fail(const std::string& error) {
  std::fprintf(stderr, "brunsvoll-sweep: %s\n", error.c_str());
  return 2;
}

// Lines of the frames that did not pass, and the totals, on standard output.
void PrintResult(const campaign::FrameResult& r) {
  if (r.verdict == campaign::Verdict::kPass) return;
  std::printf("%s\n", campaign::SummaryLine(r).c_str());
  std::fflush(stdout);
}

void PrintEnd(const campaign::Totals& totals, const campaign::RunSummary& run,
              const std::string& report) {
  std::printf("%s\n", campaign::TotalsLine(totals).c_str());
  if (campaign::NoFrameSent(totals)) std::printf("%s\n", campaign::kNoFrameSent);
  for (const auto& p : run.ports)
    if (p.given_up && p.vanished)
      std::printf("port %s given up: it did not come back\n",
                  campaign::EscapedName(p.name).c_str());
    else if (p.given_up)
      std::printf("port %s given up: frames without an answer in a row\n",
                  campaign::EscapedName(p.name).c_str());
  if (run.stopped) std::printf("stopped: %zu of %zu frames run\n", run.done, run.total);
  for (const std::string& note : run.notes) std::printf("%s\n", note.c_str());
  if (!report.empty()) std::printf("report: %s\n", campaign::EscapedName(report).c_str());
}

// Answers read from files, judged with no board: the kept frames of a
// report (--replay) or a simulation's outputs (--outputs). Both go through
// RunJudged, so both print and report alike.
struct JudgedSource {
  std::string title;  // the report's
  std::function<bool(std::vector<std::string>& suites, std::string& error)> suites;
  std::function<campaign::ReplayOutcome(campaign::ResultSink& sink)> judge;
  std::string none;  // the note when no frame was judged
};

int RunJudged(const sweep::Options& o, const JudgedSource& source) {
  campaign::ReportWriter report;
  std::string error;
  std::vector<std::string> suites;
  if (!source.suites(suites, error)) return Fail(error);
  if (!o.report.empty() && !report.Open(o.report, suites, source.title, error)) return Fail(error);
  struct Printer : campaign::ResultSink {
    campaign::ReportWriter* report = nullptr;
    campaign::Totals totals;
    void Take(campaign::FrameResult&& r) override {
      std::printf("%s\n", campaign::SummaryLine(r).c_str());
      std::fflush(stdout);
      campaign::Tally(totals, r);
      if (report) report->Take(std::move(r));
    }
  } printer;
  printer.report = o.report.empty() ? nullptr : &report;
  const campaign::ReplayOutcome out = source.judge(printer);
  if (!out.ok) return Fail(out.error);
  campaign::RunSummary run;
  run.done = run.total = out.frames;
  if (out.frames == 0) run.notes.push_back(source.none);
  if (!o.report.empty() && !report.Finish(run, error)) return Fail(error);
  const campaign::Totals& totals = printer.totals;
  PrintEnd(totals, run, o.report);
  return static_cast<int>(campaign::StatusOf(totals, run));
}

int RunReplay(const sweep::Options& o) {
  std::string error;
  if (!o.report.empty() && !campaign::ReportFolderFree(o.replay, o.report, error))
    return Fail(error);
  return RunJudged(o, {"Brunsvoll campaign: replay of " + campaign::EscapedName(o.replay),
                       [&](std::vector<std::string>& suites, std::string& e) {
                         return campaign::ReplaySuites(o.replay, suites, e);
                       },
                       [&](campaign::ResultSink& sink) { return campaign::Replay(o.replay, sink); },
                       "no frame was replayed: " + campaign::EscapedName(o.replay) +
                           "/frames/index.txt lists no kept frame"});
}

int RunOutputs(const sweep::Options& o) {
  return RunJudged(
      o,
      {"Brunsvoll campaign: the simulation's outputs in " + campaign::EscapedName(o.outputs),
       [&](std::vector<std::string>& suites, std::string& e) {
         return campaign::OutputsSuites(o.outputs, suites, e);
       },
       [&](campaign::ResultSink& sink) { return campaign::JudgeOutputs(o.outputs, sink); },
       "no frame was judged: " + campaign::EscapedName(o.outputs) + "/vectors.txt lists no frame"});
}

int RunSweep(const sweep::Options& o) {
  campaign::CampaignRequest request;
  request.suites = o.suites;
  request.tolerance = o.tolerance;
  request.ports = o.ports;
  request.line = o.line;
  request.report = o.report;
  request.give_up_after = o.give_up_after;
  request.reopen_wait = o.reopen_wait;
  sweep::ProgressDisplay display(::isatty(STDERR_FILENO) == 1);
  InstallSignals();
  const campaign::CampaignOutcome out = campaign::RunCampaign(
      request, PosixPorts(), PrintResult, [&](const campaign::Progress& p) { display.Update(p); },
      &g_stop);
  display.Finish();
  if (out.status == campaign::CampaignStatus::kNotRun) return Fail(out.error);
  PrintEnd(out.totals, out.run, o.report);
  return static_cast<int>(out.status);
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  std::string error;
  const auto options = sweep::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    // The reason and where the options are told, not the whole help.
    std::fprintf(stderr,
                 "brunsvoll-sweep: %s\nTry 'brunsvoll-sweep --help' for more information.\n",
                 error.c_str());
    return 2;
  }
  switch (options->mode) {
    case sweep::Options::Mode::kHelp:
      return std::fputs(sweep::kUsage, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case sweep::Options::Mode::kVersion:
      return std::fputs("brunsvoll-sweep " BRUNSVOLL_VERSION "\n", stdout) < 0 ||
                     std::fflush(stdout) != 0
                 ? 1
                 : 0;
    case sweep::Options::Mode::kReplay:
      return RunReplay(*options);
    case sweep::Options::Mode::kOutputs:
      return RunOutputs(*options);
    case sweep::Options::Mode::kExport:
      return sweep::RunExport(*options);
    case sweep::Options::Mode::kRun:
      break;
  }
  return RunSweep(*options);
}
