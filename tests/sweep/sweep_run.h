// brunsvoll-sweep run as a process in a test's folder, and what its report
// and its boards say afterwards.
#pragma once

#include <string>
#include <vector>

#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {

// brunsvoll-sweep with `args` in `dir`, killed after `kill_after_seconds`.
ProcessResult Sweep(const TempDir& dir, std::vector<std::string> args, int kill_after_seconds = 60);

// The summary's frame lines (between its title and its totals).
std::vector<std::string> FrameLines(const std::string& summary);

// The summary's totals line, or "".
std::string Totals(const std::string& summary);

// The frames a board transformed, from its report lines in `board_dir`/err.
int Transformed(const TempDir& board_dir);

// What python3-junitparser reads in a junit.xml: the counts and one line a
// case (tests/campaign/junit_counts.py tells the lines).
ProcessResult JunitCounts(const std::string& junit, const std::string& said = "");

}  // namespace brunsvoll::testing
