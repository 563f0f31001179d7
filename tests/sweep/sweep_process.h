// brunsvoll-sweep as a process in a test's folder: run to its end, or
// started and ended by a signal; and what its report and its boards say.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board_process.h"
#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {

// Runs brunsvoll-sweep in `dir` to its end (killed after `seconds`: status -1).
inline ProcessResult Sweep(const TempDir& dir, std::vector<std::string> args, int seconds = 60) {
  args.insert(args.begin(), BRUNSVOLL_SWEEP);
  return RunProcess(args, "", dir.path(), {}, seconds);
}

// The same with SQLite's temporary files in the test's folder.
inline ProcessResult SweepIn(const TempDir& dir, std::vector<std::string> args, int seconds = 60) {
  args.insert(args.begin(), BRUNSVOLL_SWEEP);
  return RunProcess(args, "", dir.path(), {"SQLITE_TMPDIR=" + dir.path()}, seconds);
}

// The built-in suites, each frame once: 357 frames.
inline const std::vector<std::string> kBuiltInSuites = {"impulses", "harmonics", "constant",
                                                        "edges", "random:20:7"};

// Makes the file `file` of the folder `size` bytes long.
inline void Resize(const TempDir& d, const std::string& file, off_t size) {
  ASSERT_EQ(truncate((d / file).c_str(), size), 0) << file;
}

// The lines of a text, split at line feeds (a last line without one counts).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// How many of the lines are `line`.
inline std::size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// The summary's frame lines: between its title and its totals.
inline std::vector<std::string> FrameLines(const std::string& summary) {
  std::vector<std::string> lines = Lines(summary);
  if (!lines.empty()) lines.erase(lines.begin());
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].starts_with("totals: ")) return {lines.begin(), lines.begin() + i};
  return lines;
}

// The summary's totals line, or "".
inline std::string Totals(const std::string& summary) {
  for (const std::string& line : Lines(summary))
    if (line.starts_with("totals: ")) return line;
  return "";
}

// What python3-junitparser reads in a junit.xml, by the script `counts`
// (tests/campaign/junit_counts.py, which tells its lines): the counts and
// one line a case.
inline ProcessResult JunitCounts(const std::string& counts, const std::string& junit,
                                 const std::string& said = "") {
  std::vector<std::string> argv{"/usr/bin/python3", counts, junit};
  if (!said.empty()) argv.push_back(said);
  return RunProcess(argv, "", "/", {}, 60);
}

// brunsvoll-sweep started in `dir`, its output streams in dir/stdout and
// dir/stderr; ended by a signal or waited for.
class SweepProcess {
 public:
  SweepProcess(const TempDir& dir, const std::vector<std::string>& args) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      const int out = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv{const_cast<char*>(BRUNSVOLL_SWEEP)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(BRUNSVOLL_SWEEP, argv.data());
      _exit(127);
    }
  }
  ~SweepProcess() { Kill(SIGKILL); }
  SweepProcess(const SweepProcess&) = delete;
  SweepProcess& operator=(const SweepProcess&) = delete;

  // Sends `signal` and waits for the end; the wait status.
  int Kill(int signal) {
    if (pid_ <= 0) return status_;
    ::kill(pid_, signal);
    waitpid(pid_, &status_, 0);
    pid_ = -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

// A report in dir/FOLDER whose every frame is kept: the `constant` suite
// (7 frames, constant-im-1023 to constant--1024) against a board that flips bit 12
// of bin 37's imaginary word, so that each fails. The kept frame of
// constant-255 is frames/00003-constant-255.sent and .answer.
inline ProcessResult KeptReport(const TempDir& dir, const std::string& folder) {
  TempDir board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast", "--flip-bit", "37:im:12"});
  return Sweep(dir, {"--port", board.Port(), "constant", "--report", folder});
}

}  // namespace brunsvoll::testing
