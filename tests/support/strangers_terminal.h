// A pseudo-terminal of the test's own that is the controlling terminal of a
// running process, as a shell's /dev/pts/4 is: a child starts a session of
// its own, takes the terminal (TIOCSCTTY) and becomes `sleep`. Header-only.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace brunsvoll::testing {

class StrangersTerminal {
 public:
  StrangersTerminal() {
    char name[128] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    name_ = name;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(126);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      close(master_);
      close(slave_);
      execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Until the child runs as sleep with the terminal as its own.
    for (int i = 0; i < 500 && !Ready(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~StrangersTerminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }
  StrangersTerminal(const StrangersTerminal&) = delete;
  StrangersTerminal& operator=(const StrangersTerminal&) = delete;

  const std::string& name() const { return name_; }
  pid_t pid() const { return pid_; }
  bool Ready() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    if (stat.find("(sleep)") == std::string::npos || close == std::string::npos) return false;
    std::istringstream rest(stat.substr(close + 1));
    char state;
    long ppid, group, session, tty = 0;
    rest >> state >> ppid >> group >> session >> tty;
    return tty != 0;
  }

 private:
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace brunsvoll::testing
