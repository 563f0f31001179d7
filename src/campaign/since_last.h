// What changed for a frame since the last run of the campaign's history
// (src/history keeps it and fills this in): the report's columns since_last
// and first_failed, the summary's line of the changes, the words of the
// JUnit file and the page, and the history's last runs for the page's chart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brunsvoll::campaign {

enum class Change {
  kNotKept,       // no history is kept: the columns stay empty
  kNewFrame,      // no finished run of the history has the frame
  kSame,          // passes as before (SQNR within 1 dB), or fails as before
  kNewlyFailing,  // fails, and did not before
  kFixed,         // does not fail, and did before
  kSqnrDown,      // passes as before, its SQNR down by 1 dB or more
};

struct SinceLast {
  Change change = Change::kNotKept;
  double sqnr_down_db = 0;  // kSqnrDown: by how much
  // The run compared with: the latest finished run of the history that has
  // the frame.
  std::string last_label;
  // The label of the first run of the frame's present unbroken run of
  // failures, and when that run started (ISO 8601 UTC); "" when it does not
  // fail.
  std::string first_failed;
  std::string first_failed_started;
};

// "newly failing", "fixed", "same", "SQNR down 3.2 dB", "new frame"; "" when
// no history is kept.
std::string ChangeText(const SinceLast& since);

// For a failing frame: "newly failing since LABEL" (the run it last passed
// in) or "failing since LABEL" (the first run of its failures); "" when no
// history is kept or the frame does not fail.
std::string FailingSinceText(const SinceLast& since);

// The report's columns of the history, after its others: since_last and
// first_failed (their CSV header, their head in the page and the window,
// and their text).
struct HistoryColumn {
  const char* csv;
  const char* head;
  std::string (*text)(const SinceLast& since);
};
extern const HistoryColumn kHistoryColumns[2];

// One run of the history, for the page's chart of the last runs.
struct RunPoint {
  std::int64_t id = 0;
  std::string label;
  std::string started;  // ISO 8601 UTC
  std::size_t passed = 0;
  std::size_t failing = 0;  // frames that fail the run: failed, no answer, skipped
  std::optional<double> sqnr_median;
};

// What the report says of the history.
struct HistoryOutline {
  std::string file;
  // The last finished run before this one, which the summary line names;
  // none in a history without one.
  std::optional<RunPoint> last;
  // The history's last finished runs, oldest first, this one last when it
  // was recorded.
  std::vector<RunPoint> runs;
};

// The changes of a run, counted.
struct ChangeCounts {
  std::size_t newly_failing = 0, fixed = 0, new_frames = 0, sqnr_down = 0;
  void Count(const SinceLast& since);
};

// "since the last run (build 417, 2025-03-01T02:00:05Z): 72 newly failing, 0
// fixed, 0 new frames, 0 with SQNR down by 1 dB or more", or, in a history
// without a finished run, "since the last run: none in the history FILE; 72
// new frames".
std::string SinceLastLine(const ChangeCounts& counts, const HistoryOutline& history);

}  // namespace brunsvoll::campaign
