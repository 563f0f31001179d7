// What changed for a frame since the last run of the campaign's history
// (src/history keeps it and fills this in): the report's columns since_last
// and first_failed, and the words of the JUnit file and the page.
#pragma once

#include <string>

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

}  // namespace brunsvoll::campaign
