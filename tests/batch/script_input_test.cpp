// How brunsvoll-batch reads its script: a script it cannot read to its end
// is a script error (exit status 2), never a run that looks complete; a line
// has a bound; a signal that interrupts a read does not end the script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

// Every line but Qt's own diagnostics.
std::string WithoutQt(const std::string& err) {
  std::string kept;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(at, end - at);
    if (line.rfind("qt: ", 0) != 0) kept += line;
    at = end;
  }
  return kept;
}

TEST(BatchScript, AScriptThatCannotBeOpenedOrReadIsAScriptError) {
  TempDir dir;
  mkdir((dir / "folder").c_str(), 0700);
  const struct {
    const char* name;
    std::string script;
    std::string err;
  } cases[] = {
      {"a missing file", dir / "missing.txt",
       "batch: cannot read the script " + dir / "missing.txt" +
           "\ndetail: No such file or directory\n"},
      {"a folder", dir / "folder",
       "batch: cannot read the script " + dir / "folder" + "\ndetail: it is a folder\n"},
      {"a device that never ends", "/dev/zero",
       "batch: cannot read the script /dev/zero\ndetail: it is a device\n"},
      {"an empty device", "/dev/null",
       "batch: cannot read the script /dev/null\ndetail: it is a device\n"},
      // A regular file whose first read fails (its offset 0 is no mapped
      // address of the reading process).
      {"a read error", "/proc/self/mem",
       "batch: line 1: cannot read the script: Input/output error\n"},
  };
  for (const auto& c : cases) {
    const auto r = RunBatchWith({}, "print Edit2\n", dir.path(), {c.script}, {}, 60);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

TEST(BatchScript, AFifoIsReadOnceItsWriterComes) {
  TempDir dir;
  const std::string fifo = dir / "script.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string script = "set Edit4 from a fifo\nprint Edit4\n";
    if (write(fd, script.data(), script.size()) < 0) ADD_FAILURE() << "write";
    close(fd);
  });
  const auto r = RunBatchWith({}, "", dir.path(), {fifo}, {}, 60);
  writer.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "print: Edit4=from a fifo\n");
}

TEST(BatchScript, ALineHoldsAtMostOneMebibyte) {
  TempDir dir;
  const std::size_t bound = 1048576;
  const struct {
    const char* name;
    std::string script;
    int status;
    std::string err;
  } cases[] = {
      {"a comment of exactly the bound is read",
       "print Edit2\n#" + std::string(bound - 1, 'x') + "\nprint Label1\n", 0,
       "print: Edit2=\nprint: Label1=asm file\n"},
      {"a carriage return counts towards the bound",
       "print Edit2\n#" + std::string(bound - 1, 'x') + "\r\nprint Label1\n", 2,
       "print: Edit2=\nbatch: line 2: a line longer than 1048576 bytes\n"},
      {"one byte more is a script error, and nothing after it runs",
       "print Edit2\n#" + std::string(bound, 'x') + "\nprint Label1\n", 2,
       "print: Edit2=\nbatch: line 2: a line longer than 1048576 bytes\n"},
      {"a last line without a line feed is bounded too",
       "print Edit2\n" + std::string(3 * bound, '\0'), 2,
       "print: Edit2=\nbatch: line 2: a line longer than 1048576 bytes\n"},
  };
  for (const auto& c : cases) {
    const std::string script = dir.Write("script.txt", c.script);
    const auto r = RunBatch("", dir.path(), {script});
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

TEST(BatchScript, AnEndlessLineOnStandardInputEndsAtTheBound) {
  TempDir dir;
  // 16 MiB of NUL bytes without a line feed through a pipe.
  const auto r = RunBatchWith({"/bin/sh", "-c", "head -c 16777216 /dev/zero | \"$@\"", "sh"}, "",
                              dir.path(), {}, {}, 60);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "batch: line 1: a line longer than 1048576 bytes\n");
}

// brunsvoll-batch with its script on a pipe that the test writes, and a
// SIGUSR1 handler without SA_RESTART in the process (preloaded), so that the
// signal interrupts the read of the next line.
TEST(BatchScript, ASignalThatInterruptsTheReadDoesNotEndTheScript) {
  TempDir dir;
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  const std::string err_path = dir / "err";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    const int out = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    setenv("LD_PRELOAD", BRUNSVOLL_INTERRUPTING_HANDLER, 1);
    // The preloaded library comes before the sanitizer's runtime.
    setenv("ASAN_OPTIONS", "detect_leaks=1:verify_asan_link_order=0", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C", 1);
    execl(BRUNSVOLL_BATCH, BRUNSVOLL_BATCH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  const std::string first = "set Edit4 before\nprint Edit4\n";
  ASSERT_EQ(write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  // Once the first lines ran, the driver waits in the read of the next one.
  for (int i = 0; i < 1000 && ReadFile(err_path).find("print: Edit4=before") == std::string::npos;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(ReadFile(err_path).find("print: Edit4=before"), std::string::npos)
      << ReadFile(err_path);
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // To the main thread, which reads the script.
    syscall(SYS_tgkill, pid, pid, SIGUSR1);
  }
  // A driver that took the interruption for the end has gone: no SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  const std::string rest = "set Edit4 after\nprint Edit4\n";
  EXPECT_EQ(write(in[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(WithoutQt(ReadFile(err_path)), "print: Edit4=before\nprint: Edit4=after\n");
}

}  // namespace
}  // namespace brunsvoll::testing
