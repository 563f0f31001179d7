// Runs a program with a given standard input and working directory, and
// collects its exit status and both output streams.
#pragma once

#include <string>
#include <vector>

namespace brunsvoll::testing {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// A process still running after `kill_after_seconds` (when not 0) is killed,
// and its status is then -1.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::string& cwd, const std::vector<std::string>& env = {},
                         int kill_after_seconds = 0);

// brunsvoll-batch with `script` on standard input, run in `cwd`, in the C
// locale and on the offscreen platform. Lines of Qt's own diagnostics
// ("qt: ...") are removed from `err`.
ProcessResult RunBatch(const std::string& script, const std::string& cwd,
                       const std::vector<std::string>& args = {});

// The same, started through `wrapper` (for example {"/usr/bin/prlimit",
// "--fsize=1024"}), with further variables in its environment, and killed
// after `kill_after_seconds` when not 0.
ProcessResult RunBatchWith(const std::vector<std::string>& wrapper, const std::string& script,
                           const std::string& cwd, const std::vector<std::string>& args,
                           const std::vector<std::string>& env = {}, int kill_after_seconds = 0);

}  // namespace brunsvoll::testing
