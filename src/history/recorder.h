// The recording of one run into a history file.
//
// Opening checks the file before anything is sent (file_check.h, then the
// schema) and makes it when missing, in WAL mode where the file system
// allows it. During the run each result is compared with the frame's result
// in the latest finished run of the history (one indexed look-up, a run
// fixed at the start so that a run another program records meanwhile does
// not change the baseline half-way) and kept in a temporary table that
// holds no lock on the file. Closing copies the run into the file in one
// short transaction: a run that is killed leaves nothing, one that is
// stopped is recorded as unfinished and never compared with, and two
// programs recording at once each wait their turn (the busy time-out, then
// a few retries). A transaction that fails (a full disk) is rolled back:
// the file stays as it was before the run.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "campaign/record.h"

namespace brunsvoll::history {

struct RunFacts {
  std::string label;  // "": the date and time the run started (DefaultLabel)
  std::string ports;  // ", " apart
  bool bit_exact = false;
  std::string replayed;  // the report folder a replay judged again; "" for boards
  std::string program;   // "brunsvoll-sweep 0.1"
};

// The label of a run started at `when`: its local date and time,
// "2025-03-01 02:00:05".
std::string DefaultLabel(std::time_t when);

class Recorder final : public campaign::RunRecord {
 public:
  // Opens the history `path` to record a run: null with `error` ("cannot use
  // the history nightly.db: it is a folder") when it cannot be used, and
  // then the file is left as it was.
  static std::unique_ptr<Recorder> Open(const std::string& path, RunFacts facts,
                                        std::string& error);
  ~Recorder() override;

  // The label this run is recorded with.
  const std::string& label() const;

  void Begin(const std::vector<std::string>& suites) override;
  void Note(campaign::FrameResult& result) override;
  bool Close(const campaign::Totals& totals, const campaign::RunSummary& run,
             campaign::HistoryOutline& outline, std::string& error) override;

 private:
  struct State;
  explicit Recorder(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace brunsvoll::history
