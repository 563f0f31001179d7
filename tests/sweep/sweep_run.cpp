/*
 * Runs the sweep program to its end in a test's folder, and picks out of the text that it and its
 * boards leave behind the frame lines, the totals line, the number of frames transformed and the
 * JUnit counts.
 */
#include "sweep_run.h"

#include <regex>
#include <sstream>

namespace brunsvoll::testing {

ProcessResult Sweep(const TempDir& dir, std::vector<std::string> args, int kill_after_seconds) {
  args.insert(args.begin(), BRUNSVOLL_SWEEP);
  return RunProcess(args, "", dir.path(), {}, kill_after_seconds);
}

std::vector<std::string> FrameLines(const std::string& summary) {
  std::istringstream in(summary);
  std::vector<std::string> lines;
  std::string line;
  // The title is read and dropped; an empty summary makes this read fail, so the loop adds
  // nothing.
  std::getline(in, line);
  while (std::getline(in, line) && !line.starts_with("totals: ")) lines.push_back(line);
  return lines;
}

std::string Totals(const std::string& summary) {
  std::smatch m;
  return std::regex_search(summary, m, std::regex("totals: [^\n]*")) ? m.str() : "";
}

int Transformed(const TempDir& board_dir) {
  const std::string err = ReadFile(board_dir / "err");
  int n = 0;
  for (auto at = err.find("transformed a frame"); at != std::string::npos;
       at = err.find("transformed a frame", at + 1))
    ++n;
  return n;
}

ProcessResult JunitCounts(const std::string& junit, const std::string& said) {
  std::vector<std::string> argv{"/usr/bin/python3", JUNIT_COUNTS, junit};
  if (!said.empty()) argv.push_back(said);
  return RunProcess(argv, "", "/", {}, 60);
}

}  // namespace brunsvoll::testing
