// Replay: the frames and answers a report kept (frames/index.txt and the
// files it lists) checked again, with no board, giving the same figures.
#pragma once

#include <string>
#include <vector>

#include "campaign/runner.h"

namespace brunsvoll::campaign {

struct ReplayOutcome {
  bool ok = false;  // false: the report could not be read; `error` says why
  std::string error;
  std::vector<std::string> suites;  // the suites of the frames replayed, by index
  std::size_t frames = 0;
};

// Checks every kept frame of the report in `dir` again and hands its result
// to `sink`, in the report's order. A listed file that is missing or cannot
// be read ends the replay with its error.
ReplayOutcome Replay(const std::string& dir, ResultSink& sink);

// The suites a replay will name, read ahead from the index (for a report of
// the replay); empty with `error` when the index cannot be read.
bool ReplaySuites(const std::string& dir, std::vector<std::string>& suites, std::string& error);

}  // namespace brunsvoll::campaign
