/*
 * Runs the board program as a child process and lets tests watch it from outside. The child's
 * output goes to the files `out` and `err` in the test's folder; the port name and the count of
 * transformed frames are read back from there, and its processor time from /proc. Running and Stop
 * share status_, which stays negative until the child has been waited for, so its exit status is
 * collected only once. The free functions open the line and read from it directly.
 */
#include "board_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace brunsvoll::testing {

BoardProcess::BoardProcess(const TempDir& dir, std::vector<std::string> args) : dir_(dir) {
  // The board's own temporary files (the RTL's ROM, with --rtl) go into the
  // test's folder too.
  std::vector<std::string> env{"TMPDIR=" + dir.path()};
  for (char** e = environ; *e; ++e)
    if (!std::string(*e).starts_with("TMPDIR=")) env.emplace_back(*e);
  std::vector<char*> envp;
  // The pointers lead into the strings of `env`, so the list must be complete before this loop;
  // adding to it later could move them.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(BRUNSVOLL_BOARD)};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // A failed step ends the child with _exit, which skips the exit handlers and buffered output
    // it copied from the test process. 127 then arrives as its exit status.
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    if (!freopen((dir / "out").c_str(), "w", stdout) ||
        !freopen((dir / "err").c_str(), "w", stderr))
      _exit(127);
    execve(BRUNSVOLL_BOARD, argv.data(), envp.data());
    _exit(127);
  }
  // Waits at most about 100 * 20 ms = 2 s and stops early if the child ends. Nothing is thrown on
  // failure, so Port() is still empty then.
  for (int i = 0; i < 100 && Port().empty() && Running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool BoardProcess::Running() {
  if (status_ >= 0) return false;
  int s = 0;
  // A child ended by a signal has no exit status and is recorded as 128, whichever signal it was.
  if (waitpid(pid_, &s, WNOHANG) == pid_) status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128;
  return status_ < 0;
}

int BoardProcess::Stop() {
  if (Running()) {
    kill(pid_, SIGTERM);
    int s = 0;
    // This wait has no time limit, so Stop returns only when the child has really ended.
    waitpid(pid_, &s, 0);
    status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128;
  }
  return status_;
}

std::string BoardProcess::Port() const {
  const std::string out = ReadFile(dir_ / "out");
  const auto at = out.find("port ");
  const auto end = out.find('\n', at);
  // The newline is required so that a line only partly written is not taken for the port: "port
  // /dev/pts/7" counts only once its line is complete.
  if (at == std::string::npos || end == std::string::npos) return "";
  return out.substr(at + 5, end - at - 5);
}

long BoardProcess::CpuTicks() const {
  // Fields 14 and 15 of /proc/PID/stat: user and system time.
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string field;
  long ticks = 0;
  // Fields are split at blanks, so the numbering relies on the program name in field 2 having
  // none. The sum is in clock ticks, and 0 if the file cannot be read.
  for (int i = 1; i <= 15 && stat >> field; ++i)
    if (i >= 14) ticks += std::stol(field);
  return ticks;
}

int OpenBoardLine(const std::string& port, bool nonblocking) {
  // O_NOCTTY keeps the line from becoming the test's controlling terminal.
  const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | (nonblocking ? O_NONBLOCK : 0));
  if (fd >= 0) {
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

int Transformed(const TempDir& board_dir) {
  const std::string err = ReadFile(board_dir / "err");
  int n = 0;
  for (auto at = err.find("transformed a frame"); at != std::string::npos;
       at = err.find("transformed a frame", at + 1))
    ++n;
  return n;
}

std::string ReadFor(int fd, std::size_t want, std::chrono::milliseconds time) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + time;
  while (got.size() < want && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // Short waits of 20 ms let the loop look at the end time again even when nothing arrives.
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[4096];
    // Reads whatever is there, so the result can be longer than `want`.
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace brunsvoll::testing
