// A whole campaign, as brunsvoll-sweep and the window's "Run campaign..."
// make it: the plan from the suites, the ports opened, the run, the report.
// Both go through here, so both write the same report.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "campaign/record.h"
#include "campaign/report.h"
#include "campaign/runner.h"

namespace brunsvoll::campaign {

struct CampaignRequest {
  std::vector<std::string> suites;        // as SUITE arguments: built-in names, folders, files
  std::string base;                       // relative suite paths are read from here ("": cwd)
  std::optional<std::int32_t> tolerance;  // nothing: the check's default rule
  std::vector<std::string> ports;
  std::vector<Line*> borrowed;  // beside `ports`: lines already open (RunOptions)
  LineSettings line;
  std::string report;  // the report folder
  int give_up_after = 3;
  std::chrono::milliseconds reopen_wait{kReopenWait};  // how long a failed port is waited for
  bool bit_exact = false;  // every frame judged bit-exact
};

struct CampaignOutcome {
  CampaignStatus status = CampaignStatus::kNotRun;
  std::string error;  // why the run could not be made (kNotRun)
  Totals totals;
  RunTally tally;  // the totals again, per suite and per diagnosis
  RunSummary run;
  // With a record (the history): what changed since its last run
  // (SinceLastLine); "" without.
  std::string since_last;
};

// Runs the campaign. Each result goes to `record` (when given: the history,
// which notes what changed), then to `watch` (when given), then to the
// report; `progress` is called after each result. All are called from the
// ports' threads, one call at a time. `stop` ends the run after the frames
// being run. The record is closed before the report is finished; a record
// that fails makes the outcome kNotRun with its reason, the report written
// all the same.
CampaignOutcome RunCampaign(const CampaignRequest& request, PortLayer& ports,
                            const std::function<void(const FrameResult&)>& watch,
                            const std::function<void(const Progress&)>& progress,
                            const std::atomic<bool>* stop, RunRecord* record = nullptr);

// The report's title: "Brunsvoll campaign: 300 frames in 5 suites on
// /dev/ttyUSB0 at 19200 baud".
std::string CampaignTitle(std::size_t frames, std::size_t suites,
                          const std::vector<std::string>& ports, std::uint32_t baud);

}  // namespace brunsvoll::campaign
