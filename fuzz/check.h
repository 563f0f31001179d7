// The fuzz targets' property check: a property that does not hold is a
// finding, reported with what was expected, and the input is kept.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace brunsvoll::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line,
                              const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s%s%s\n", file, line, what,
               detail.empty() ? "" : "\n  ", detail.c_str());
  std::abort();
}

}  // namespace brunsvoll::fuzz

#define FUZZ_CHECK(condition, detail) \
  ((condition) ? (void)0 : ::brunsvoll::fuzz::Fail(#condition, __FILE__, __LINE__, (detail)))

// The harness's own per-byte work (the file and read doubles, the second
// readings) is left out of the coverage instrumentation: it guides nothing
// and would cost most of each run's time.
#define FUZZ_HARNESS __attribute__((no_sanitize("coverage")))
