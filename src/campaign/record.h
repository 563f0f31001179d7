// A record of a campaign's run kept beside its report: the history
// (src/history), which this layer knows only through this interface.
// RunCampaign and the replay hand it every result before the watcher and the
// report see it, so that it can note what changed since the last run, and
// close it before the report is finished, so that the report can show the
// history's last runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "campaign/report.h"
#include "campaign/runner.h"

namespace brunsvoll::campaign {

class RunRecord {
 public:
  virtual ~RunRecord() = default;
  // The run's suites by index, once its plan is made and before any result.
  virtual void Begin(const std::vector<std::string>& suites) = 0;
  // Each result, in the plan's order, one call at a time: notes in
  // `result.since_last` what changed since the last run, and keeps it.
  virtual void Note(FrameResult& result) = 0;
  // Records the run with every result noted, in one transaction, and gives
  // the outline for the report. False with the reason when the run could not
  // be recorded: then nothing of it is (the outline still says what the
  // history held).
  virtual bool Close(const Totals& totals, const RunSummary& run, HistoryOutline& outline,
                     std::string& error) = 0;
};

}  // namespace brunsvoll::campaign
