// A general serial terminal on a port, for side-by-side measurements: Debian's
// picocom, run on its own terminal (a pseudo-terminal whose far end this
// program reads, as a terminal window would), showing what the port
// receives. Header-only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brunsvoll::bench {

inline constexpr char kPeerProgram[] = "/usr/bin/picocom";

inline bool PeerAvailable() { return access(kPeerProgram, X_OK) == 0; }

class PeerTerminal {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the terminal on `port` at `baud`; Running() is false when it
  // cannot be started.
  PeerTerminal(const std::string& port, unsigned baud, bool keep_text) : keep_(keep_text) {
    int screen = -1;
    if (openpty(&window_, &screen, nullptr, nullptr, nullptr) != 0) return;
    const std::string rate = std::to_string(baud);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      dup2(screen, 0);
      dup2(screen, 1);
      dup2(screen, 2);
      execl(kPeerProgram, kPeerProgram, "-q", "-b", rate.c_str(), port.c_str(), nullptr);
      _exit(127);
    }
    close(screen);
    reader_ = std::thread([this] { Read(); });
  }
  ~PeerTerminal() { Stop(); }
  bool Running() const { return pid_ > 0; }

  // Ends the terminal; returns its processor time in seconds.
  double Stop() {
    if (pid_ > 0) {
      peak_rss_ = PeakResident();
      kill(pid_, SIGKILL);
      int status = 0;
      rusage usage{};
      wait4(pid_, &status, 0, &usage);
      cpu_ = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
      pid_ = -1;
    }
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (window_ >= 0) close(window_);
    window_ = -1;
    return cpu_;
  }
  std::size_t Shown() const { return shown_; }
  long PeakRss() const { return peak_rss_; }
  // What it showed (when kept), and when: pairs of (bytes shown so far, time).
  const std::string& Text() const { return text_; }
  std::vector<std::pair<std::size_t, Clock::time_point>> Times() const {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  void Read() {
    std::vector<char> buf(65536);
    while (!stop_) {
      pollfd p{window_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(window_, buf.data(), buf.size());
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        break;
      }
      shown_ += static_cast<std::size_t>(n);
      if (keep_) {
        text_.append(buf.data(), static_cast<std::size_t>(n));
        std::lock_guard lock(mutex_);
        times_.emplace_back(shown_.load(), Clock::now());
      }
    }
  }
  long PeakResident() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    long kb = 0;
    while (status >> key) {
      if (key == "VmHWM:") {
        status >> kb;
        return kb * 1024;
      }
      status.ignore(1 << 20, '\n');
    }
    return 0;
  }

  bool keep_;
  int window_ = -1;
  pid_t pid_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> shown_{0};
  std::string text_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::size_t, Clock::time_point>> times_;
  std::thread reader_;
  double cpu_ = 0;
  long peak_rss_ = 0;
};

}  // namespace brunsvoll::bench
