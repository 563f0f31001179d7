// brunsvoll-sweep --export: the vectors of the suites for a test bench of
// the board's RTL (campaign/vectors.h), with its lines on standard output.
#pragma once

#include "tools/sweep/options.h"

namespace brunsvoll::sweep {

// Writes the vectors; the exit status (0 written, 2 not).
int RunExport(const Options& options);

}  // namespace brunsvoll::sweep
