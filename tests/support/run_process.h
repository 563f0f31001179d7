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

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::string& cwd, const std::vector<std::string>& env = {});

// brunsvoll-batch with `script` on standard input, run in `cwd`, in the C
// locale and on the offscreen platform. Lines of Qt's own diagnostics
// ("qt: ...") are removed from `err`.
ProcessResult RunBatch(const std::string& script, const std::string& cwd,
                       const std::vector<std::string>& args = {});

}  // namespace brunsvoll::testing
