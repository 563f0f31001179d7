// brunsvoll-sweep: a regression campaign of the board's FFT over suites of
// frames, on one or more ports at once, with a report for a CI server and a
// person (see kUsage and docs/campaign.md).
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include "campaign/campaign.h"
#include "campaign/outputs.h"
#include "campaign/replay.h"
#include "campaign/text.h"
#include "core/filelayer.h"
#include "history/reader.h"
#include "history/recorder.h"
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
              const std::string& report, const std::string& since_last = "") {
  std::printf("%s\n", campaign::TotalsLine(totals).c_str());
  if (!since_last.empty()) std::printf("%s\n", since_last.c_str());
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

// The history a run is added to, opened and checked before anything is
// sent; null without --history. False with `error` when it cannot be used.
bool OpenHistory(const sweep::Options& o, std::string ports, const std::string& replayed,
                 std::unique_ptr<history::Recorder>& recorder, std::string& error) {
  if (o.history.empty()) return true;
  recorder = history::Recorder::Open(
      o.history,
      {o.label, std::move(ports), o.bit_exact, replayed, "brunsvoll-sweep " BRUNSVOLL_VERSION},
      error);
  return recorder != nullptr;
}

// --list and --frame NAME: the history's lines on standard output.
int ReadHistory(const sweep::Options& o) {
  std::string error;
  const auto print = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
  const bool ok = o.list ? history::ListRuns(o.history, print, error)
                         : history::ListFrame(o.history, o.frame, print, error);
  if (!ok) return Fail(error);
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the lines: standard output failed");
}

// Answers read from files, judged with no board: the kept frames of a
// report (--replay) or a simulation's outputs (--outputs). Both go through
// RunJudged, so both print and report alike.
struct JudgedSource {
  std::string title;  // the report's
  std::function<bool(std::vector<std::string>& suites, std::string& error)> suites;
  std::function<campaign::ReplayOutcome(campaign::ResultSink& sink)> judge;
  std::string none;      // the note when no frame was judged
  std::string replayed;  // what the history records as judged again
};

int RunJudged(const sweep::Options& o, const JudgedSource& source) {
  campaign::ReportWriter report;
  std::string error;
  std::vector<std::string> suites;
  if (!source.suites(suites, error)) return Fail(error);
  std::unique_ptr<history::Recorder> recorder;
  if (!OpenHistory(o, "", source.replayed, recorder, error)) return Fail(error);
  if (recorder) recorder->Begin(suites);
  if (!o.report.empty() && !report.Open(o.report, suites, source.title, error)) return Fail(error);
  struct Printer : campaign::ResultSink {
    campaign::ReportWriter* report = nullptr;
    campaign::RunRecord* record = nullptr;
    campaign::Totals totals;
    campaign::ChangeCounts changes;
    void Take(campaign::FrameResult&& r) override {
      if (record) record->Note(r);
      changes.Count(r.since_last);
      std::printf("%s\n", campaign::SummaryLine(r).c_str());
      std::fflush(stdout);
      campaign::Tally(totals, r);
      if (report) report->Take(std::move(r));
    }
  } printer;
  printer.report = o.report.empty() ? nullptr : &report;
  printer.record = recorder.get();
  const campaign::ReplayOutcome out = source.judge(printer);
  if (!out.ok) return Fail(out.error);
  campaign::RunSummary run;
  run.done = run.total = out.frames;
  if (out.frames == 0) run.notes.push_back(source.none);
  const campaign::Totals& totals = printer.totals;
  campaign::HistoryOutline outline;
  std::string record_error;
  const bool recorded = !recorder || recorder->Close(totals, run, outline, record_error);
  if (!o.report.empty() && !report.Finish(run, error, recorder ? &outline : nullptr))
    return Fail(error);
  PrintEnd(totals, run, o.report,
           recorder ? campaign::SinceLastLine(printer.changes, outline) : std::string());
  if (!recorded) return Fail(record_error);
  return static_cast<int>(campaign::StatusOf(totals, run));
}

int RunReplay(const sweep::Options& o) {
  std::string error;
  if (!o.report.empty() && !campaign::ReportFolderFree(o.replay, o.report, error))
    return Fail(error);
  return RunJudged(
      o, {"Brunsvoll campaign: replay of " + campaign::EscapedName(o.replay),
          [&](std::vector<std::string>& suites, std::string& e) {
            return campaign::ReplaySuites(o.replay, suites, e);
          },
          [&](campaign::ResultSink& sink) { return campaign::Replay(o.replay, sink, o.bit_exact); },
          "no frame was replayed: " + campaign::EscapedName(o.replay) +
              "/frames/index.txt lists no kept frame",
          o.replay});
}

int RunOutputs(const sweep::Options& o) {
  return RunJudged(
      o,
      {"Brunsvoll campaign: the simulation's outputs in " + campaign::EscapedName(o.outputs),
       [&](std::vector<std::string>& suites, std::string& e) {
         return campaign::OutputsSuites(o.outputs, suites, e);
       },
       [&](campaign::ResultSink& sink) {
         return campaign::JudgeOutputs(o.outputs, sink, o.bit_exact);
       },
       "no frame was judged: " + campaign::EscapedName(o.outputs) + "/vectors.txt lists no frame",
       o.outputs});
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
  request.bit_exact = o.bit_exact;
  std::string ports, error;
  for (const std::string& p : o.ports) ports += (ports.empty() ? "" : ", ") + p;
  std::unique_ptr<history::Recorder> recorder;
  if (!OpenHistory(o, ports, "", recorder, error)) return Fail(error);
  sweep::ProgressDisplay display(::isatty(STDERR_FILENO) == 1);
  InstallSignals();
  const campaign::CampaignOutcome out = campaign::RunCampaign(
      request, PosixPorts(), PrintResult, [&](const campaign::Progress& p) { display.Update(p); },
      &g_stop, recorder.get());
  display.Finish();
  if (out.status == campaign::CampaignStatus::kNotRun) {
    // A run that could not be recorded has still been reported.
    if (out.run.done > 0) PrintEnd(out.totals, out.run, o.report, out.since_last);
    return Fail(out.error);
  }
  PrintEnd(out.totals, out.run, o.report, out.since_last);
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
    case sweep::Options::Mode::kList:
    case sweep::Options::Mode::kFrame:
      return ReadHistory(*options);
    case sweep::Options::Mode::kRun:
      break;
  }
  return RunSweep(*options);
}
