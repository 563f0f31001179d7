/*
 * Runs an export from the parsed options and tells on standard output which frames were left out
 * and how many were written.
 */
#include "tools/sweep/export.h"

#include <cstdio>

#include "campaign/vectors.h"

namespace brunsvoll::sweep {

int RunExport(const Options& o) {
  campaign::ExportRequest request;
  request.suites = o.suites;
  request.tolerance = o.tolerance;
  request.dir = o.export_dir;
  const campaign::ExportOutcome out = campaign::ExportVectors(request);
  for (const campaign::PlannedFrame& f : out.skipped)
    std::printf("skipped: %s: %s\n", f.name.c_str(), f.problem.c_str());
  if (!out.ok) {
    std::fprintf(stderr, "brunsvoll-sweep: %s\n", out.error.c_str());
    return 2;
  }
  std::printf("vectors: %zu frames in %s, %zu out of range, %zu wrapping, %zu skipped\n",
              out.frames, o.export_dir.c_str(), out.out_of_range, out.wrapping, out.skipped.size());
  // Buffered lines may fail only when flushed, so a lost listing ends with 2 as well, though the
  // vectors were exported.
  return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace brunsvoll::sweep
