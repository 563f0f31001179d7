/*
 * Runs a program to its end and returns its exit status and both output streams. RunProcess forks,
 * points the child's standard streams at files in a temporary folder, and reads those files once
 * the child has been reaped. The batch variants build on it, adding a fixed environment and
 * filtering the error text.
 */
#include "run_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tempdir.h"

namespace brunsvoll::testing {

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::string& cwd, const std::vector<std::string>& env,
                         int kill_after_seconds) {
  // Files instead of pipes: no deadlock however much either stream holds.
  TempDir io;
  const std::string in_path = io.Write("in", input);
  const std::string out_path = io / "out";
  const std::string err_path = io / "err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    // putenv keeps the pointer instead of copying, so the strings in `env` must last until execv.
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] has to be a path. It returns only on failure, which
    // then exits with 127, like a failed chdir.
    execv(args[0], args.data());
    _exit(127);
  }
  int wstatus = 0;
  if (kill_after_seconds > 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kill_after_seconds);
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= end) {
        kill(pid, SIGKILL);
        // The second wait reaps the killed child and fills `wstatus`, so a timeout gives status -1
        // below.
        waitpid(pid, &wstatus, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  } else {
    waitpid(pid, &wstatus, 0);
  }
  ProcessResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

ProcessResult RunBatch(const std::string& script, const std::string& cwd,
                       const std::vector<std::string>& args) {
  return RunBatchWith({}, script, cwd, args);
}

ProcessResult RunBatchWith(const std::vector<std::string>& wrapper, const std::string& script,
                           const std::string& cwd, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, int kill_after_seconds) {
  std::vector<std::string> argv = wrapper;
  argv.push_back(BRUNSVOLL_BATCH);
  argv.insert(argv.end(), args.begin(), args.end());
  // Entries from `env` come last, so a caller's "LC_ALL=..." replaces the one set here.
  std::vector<std::string> environment{"LC_ALL=C", "QT_QPA_PLATFORM=offscreen"};
  environment.insert(environment.end(), env.begin(), env.end());
  ProcessResult r = RunProcess(argv, script, cwd, environment, kill_after_seconds);
  // Only lines that start with "qt: " are dropped; each kept line ends in a newline, even a last
  // one that had none.
  std::istringstream lines(r.err);
  std::string line, kept;
  while (std::getline(lines, line))
    if (line.rfind("qt: ", 0) != 0) kept += line + "\n";
  r.err = kept;
  return r;
}

}  // namespace brunsvoll::testing
