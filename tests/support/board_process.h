// brunsvoll-board running in a test's folder, as `./dev.sh start` runs it:
// its standard output goes to `out`, its standard error to `err` there.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "tempdir.h"

namespace brunsvoll::testing {

class BoardProcess {
 public:
  // Starts the emulator with `args` in `dir` and waits (up to two seconds)
  // until it has printed its port, or ended.
  BoardProcess(const TempDir& dir, std::vector<std::string> args = {});
  ~BoardProcess() { Stop(); }
  BoardProcess(const BoardProcess&) = delete;
  BoardProcess& operator=(const BoardProcess&) = delete;

  bool Running();
  // Ends it (SIGTERM) if it still runs; its exit status.
  int Stop();
  // The port it printed ("/dev/pts/N"), or "".
  std::string Port() const;
  // The CPU time it has used, in clock ticks.
  long CpuTicks() const;

 private:
  const TempDir& dir_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// How many frames the board whose folder is `board_dir` has transformed,
// from its report lines (its standard error, kept in board_dir/err).
int Transformed(const TempDir& board_dir);

// Opens a port the board serves, raw (no echo, no line editing), as a
// program on the other end of its line would; `nonblocking` for writes that
// must never wait on a board that has stopped reading. -1 on failure.
int OpenBoardLine(const std::string& port, bool nonblocking = false);

// What `fd` delivers until `want` bytes came or `time` passed.
std::string ReadFor(int fd, std::size_t want, std::chrono::milliseconds time);

}  // namespace brunsvoll::testing
