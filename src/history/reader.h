// Reading a history: the lines of brunsvoll-sweep's --list and --frame, and
// the last runs the report charts. Opening for reading never writes; a file
// that is no history is refused as for a run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "campaign/record.h"
#include "history/sqlite.h"

namespace brunsvoll::history {

using LineOut = std::function<void(const std::string& line)>;

// One line per run, oldest first: "3  2025-03-01T02:00:05Z  build 418  ci-7
// totals: 72 frames, 0 passed, 72 failed, 0 no answer, 0 out of range, 0
// skipped", with "  (stopped: never compared with)" after a run that did not
// run to its end. False with `error` when the file cannot be read as a
// history.
bool ListRuns(const std::string& path, const LineOut& out, std::string& error);

// One line per run that has the frame `name`, oldest first: "3
// 2025-03-01T02:00:05Z  build 418  FAIL  max error 4096.00  SQNR 18.0 dB".
// False with `error` when the file cannot be read or has no such frame.
bool ListFrame(const std::string& path, const std::string& name, const LineOut& out,
               std::string& error);

// The last `count` finished runs, oldest first.
std::vector<campaign::RunPoint> RecentRuns(Database& db, std::size_t count);

// The latest finished run whose id is at most `up_to`.
std::optional<campaign::RunPoint> LastFinished(Database& db, std::int64_t up_to);

}  // namespace brunsvoll::history
