// brunsvoll-board keeps serving whatever happens to its report lines: a
// standard error that nobody reads, or one that is a file past its size
// limit, never stops it from reading its line and answering frames.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "board_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

// The board started in `dir` with its standard output in `dir/out` and its
// standard error on `err_fd`, under a file-size limit when `fsize_limit` is
// not 0. Ended with SIGTERM when it goes out of scope.
class DiagnosedEmulator {
 public:
  DiagnosedEmulator(const TempDir& dir, int err_fd, rlim_t fsize_limit) : dir_(dir) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      const int out = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || dup2(out, 1) < 0 || dup2(err_fd, 2) < 0) _exit(127);
      if (fsize_limit != 0) {
        const rlimit limit{fsize_limit, fsize_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
      }
      execl(BRUNSVOLL_BOARD, BRUNSVOLL_BOARD, "--no-link", "--fast", static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && Port().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // SIGTERM, and SIGKILL for a board that does not end within two seconds.
  ~DiagnosedEmulator() {
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  DiagnosedEmulator(const DiagnosedEmulator&) = delete;
  DiagnosedEmulator& operator=(const DiagnosedEmulator&) = delete;

  std::string Port() const {
    const std::string out = ReadFile(dir_ / "out");
    const auto at = out.find("port ");
    const auto end = out.find('\n', at);
    if (at == std::string::npos || end == std::string::npos) return "";
    return out.substr(at + 5, end - at - 5);
  }

  // True while the process has not ended (by a signal or otherwise).
  bool Running() { return waitpid(pid_, &status_, WNOHANG) == 0; }
  int status() const { return status_; }

 private:
  const TempDir& dir_;
  pid_t pid_ = -1;
  int status_ = 0;
};

// Writes all of `bytes` unless `seconds` pass first (a board that stopped
// reading fills the line); true when all went.
bool SendFor(int fd, const std::string& bytes, int seconds) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::size_t done = 0;
  while (done < bytes.size() && Clock::now() < end) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  return done == bytes.size();
}

// Everything readable until nothing more comes for 100 ms.
std::string ReadUntilQuiet(int fd) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) return got;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got;
    got.append(buf, static_cast<std::size_t>(n));
  }
}

// Bytes that the board reports twice each time: a junk byte, then a header
// that announces more words than an image holds.
std::string Junk(int times) {
  std::string unit("\x00\x33\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10);
  std::string junk;
  for (int i = 0; i < times; ++i) junk += unit;
  return junk;
}

// A frame of 128 zero words, which the board answers with 1024 bytes.
std::string ZeroFrame() {
  std::string frame("\x33\x00\x00\x80\x00\x00\x00\x00\x80", 9);
  frame.append(512, '\0');
  return frame;
}

TEST(EmulatorDiagnostics, AStandardErrorNobodyReadsNeverStopsTheBoard) {
  TempDir dir;
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  DiagnosedEmulator board(dir, err[1], 0);
  close(err[1]);
  ASSERT_FALSE(board.Port().empty()) << ReadFile(dir / "out");
  const int line = OpenBoardLine(board.Port(), true);
  ASSERT_GE(line, 0);

  // About 400 KB of report lines, several times what the pipe holds.
  ASSERT_TRUE(SendFor(line, Junk(3000), 20)) << "the board stopped reading its line";
  ASSERT_TRUE(SendFor(line, ZeroFrame(), 10));
  EXPECT_EQ(ReadFor(line, 1024, 10s).size(), 1024u) << "the board stopped answering";

  // Once standard error is read again, the next report says how many were
  // dropped.
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  std::string seen = ReadUntilQuiet(err[0]);
  ASSERT_TRUE(SendFor(line, Junk(1), 5));
  const std::string next =
      "report lines were dropped: standard error did not take them\n"
      "brunsvoll-board: 1 byte that form no frame, ignored\n";
  const auto end = Clock::now() + 10s;
  while (seen.find(next) == std::string::npos && Clock::now() < end) seen += ReadFor(err[0], 1, 1s);
  EXPECT_NE(seen.find(next), std::string::npos)
      << seen.substr(seen.size() - std::min<std::size_t>(seen.size(), 500));
  EXPECT_TRUE(board.Running());
  close(line);
  close(err[0]);
}

TEST(EmulatorDiagnostics, AFileSizeLimitOnItsLogNeverEndsTheBoard) {
  TempDir dir;
  const int err = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(err, 0);
  DiagnosedEmulator board(dir, err, 4096);
  close(err);
  ASSERT_FALSE(board.Port().empty()) << ReadFile(dir / "out");
  const int line = OpenBoardLine(board.Port(), true);
  ASSERT_GE(line, 0);

  // About 15 KB of report lines into a log that may grow to 4 KB.
  ASSERT_TRUE(SendFor(line, Junk(100), 10));
  ASSERT_TRUE(SendFor(line, ZeroFrame(), 10));
  EXPECT_EQ(ReadFor(line, 1024, 10s).size(), 1024u);
  EXPECT_TRUE(board.Running()) << "ended with wait status " << board.status();
  EXPECT_LE(ReadFile(dir / "err").size(), 4096u);
  close(line);
}

}  // namespace
}  // namespace brunsvoll::testing
