/*
 * Runs a campaign from its suites to a finished report, with each step starting only when the one
 * before has succeeded. The plan is built first, then the ports are opened, then the report, and
 * only then does the record begin. During the run the results pass through Tee to the record, the
 * watcher and the report. Afterwards the record is closed before the report is finished, because
 * the report takes in the outline that closing fills.
 */
#include "campaign/campaign.h"

#include "campaign/text.h"

namespace brunsvoll::campaign {
namespace {

// Hands each result to the record, the watcher, then to the report.
class Tee : public ResultSink {
 public:
  // Keeps references to `watch` and `report`, so both must outlive the Tee.
  Tee(RunRecord* record, const std::function<void(const FrameResult&)>& watch, ResultSink& report)
      : record_(record), watch_(watch), report_(report) {}
  void Take(FrameResult&& result) override {
    if (record_) record_->Note(result);
    if (watch_) watch_(result);
    // The report comes last because the result is moved into it; the record and the watcher must
    // see it before that.
    report_.Take(std::move(result));
  }

 private:
  RunRecord* record_;
  const std::function<void(const FrameResult&)>& watch_;
  ResultSink& report_;
};

}  // namespace

// Parts without a value are left out: no ports drops " on ...", and a baud of 0 drops the rate.
std::string CampaignTitle(std::size_t frames, std::size_t suites,
                          const std::vector<std::string>& ports, std::uint32_t baud) {
  std::string names;
  for (const std::string& p : ports) names += (names.empty() ? "" : ", ") + EscapedName(p);
  return "Brunsvoll campaign: " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
         " in " + std::to_string(suites) + (suites == 1 ? " suite" : " suites") +
         (names.empty() ? "" : " on " + names) +
         (baud ? " at " + std::to_string(baud) + " baud" : "");
}

CampaignOutcome RunCampaign(const CampaignRequest& request, PortLayer& ports,
                            const std::function<void(const FrameResult&)>& watch,
                            const std::function<void(const Progress&)>& progress,
                            const std::atomic<bool>* stop, RunRecord* record) {
  // The status starts as kNotRun and is set only at the very end, so every early return reports a
  // run that was not made.
  CampaignOutcome out;
  Plan plan;
  for (const std::string& suite : request.suites)
    if (!AddSuites(suite, request.tolerance, request.base, plan, out.error)) return out;
  if (plan.size() == 0) {
    out.error = "no frame to run";
    return out;
  }
  RunOptions options;
  options.ports = request.ports;
  options.borrowed = request.borrowed;
  options.line = request.line;
  options.give_up_after = request.give_up_after;
  options.reopen_wait = request.reopen_wait;
  options.stop = stop;
  options.bit_exact = request.bit_exact;
  Runner runner(ports, options);
  // Opened before the report, so a port that cannot be opened ends the campaign before report.Open
  // is called.
  if (const auto failed = runner.Open()) {
    out.error = "cannot open the port " + failed->port + ": " + failed->reason;
    return out;
  }
  std::vector<std::string> names;
  for (const Suite& s : plan.suites()) names.push_back(s.name);
  ReportWriter report;
  const std::string title =
      CampaignTitle(plan.size(), names.size(), request.ports, request.line.baud);
  if (!report.Open(request.report, names, title, out.error)) return out;
  if (record) record->Begin(names);
  Tee tee(record, watch, report);
  out.run = runner.Run(plan, tee, progress);
  out.totals = report.totals();
  out.tally = report.tally();
  HistoryOutline outline;
  std::string record_error;
  // A failure here is only remembered, so that the report still gets finished; its reason is
  // returned further down.
  const bool recorded = !record || record->Close(out.totals, out.run, outline, record_error);
  // If finishing fails too, its error is the one returned, not the record's.
  if (!report.Finish(out.run, out.error, record ? &outline : nullptr)) return out;
  if (record) out.since_last = SinceLastLine(report.changes(), outline);
  if (!recorded) {
    out.error = record_error;
    return out;
  }
  out.status = StatusOf(out.totals, out.run);
  return out;
}

}  // namespace brunsvoll::campaign
