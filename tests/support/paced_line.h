// A pseudo-terminal whose far end delivers a byte stream as a UART does: at
// the line's byte rate, without ever waiting for the reader. What the
// terminal cannot take when a byte falls due is lost and counted, as a real
// port's receive overrun loses it. Header-only, for the tests and the
// benchmarks.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brunsvoll::testing {

class PacedLine {
 public:
  using Clock = std::chrono::steady_clock;

  PacedLine() {
    char name[128] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&far_, &near_, name, &raw, nullptr) != 0) throw std::runtime_error("openpty");
    name_ = name;
    fcntl(far_, F_SETFL, fcntl(far_, F_GETFL) | O_NONBLOCK);
    fcntl(far_, F_SETFD, FD_CLOEXEC);
    fcntl(near_, F_SETFD, FD_CLOEXEC);
  }
  ~PacedLine() {
    Stop();
    close(far_);
    close(near_);
  }
  PacedLine(const PacedLine&) = delete;
  PacedLine& operator=(const PacedLine&) = delete;

  // The name the program opens ("/dev/pts/N").
  const std::string& name() const { return name_; }

  // Delivers `stream` at `bytes_per_second`, a slice every millisecond, on a
  // thread of its own. A rate of 0 floods: as fast as the terminal takes,
  // and then nothing is lost, since the writer waits for room. A flood with
  // `repeat` delivers the stream again and again until Stop().
  void Start(std::string stream, double bytes_per_second, bool repeat = false) {
    stream_ = std::move(stream);
    thread_ = std::thread([this, bytes_per_second, repeat] {
      if (bytes_per_second > 0)
        Pace(bytes_per_second);
      else
        do Flood();
        while (repeat && !stop_);
      timespec cpu{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
      cpu_seconds_ = double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9;
      done_ = true;
    });
  }
  // The processor time the delivering thread took, once it is done.
  double CpuSeconds() const { return cpu_seconds_; }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Done() const { return done_; }
  std::size_t Delivered() const { return delivered_; }
  std::size_t Lost() const { return lost_; }
  const std::string& stream() const { return stream_; }
  // Whether Arrivals() are recorded (on at start).
  void RecordArrivals(bool record) { record_ = record; }
  // When each delivered byte reached the terminal: pairs of (bytes
  // delivered so far, time), one a write.
  std::vector<std::pair<std::size_t, Clock::time_point>> Arrivals() const {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }

 private:
  void Pace(double rate) {
    const auto start = Clock::now();
    std::size_t at = 0;  // bytes due so far, delivered or lost
    auto next = start;
    while (at < stream_.size() && !stop_) {
      next += std::chrono::milliseconds(1);
      std::this_thread::sleep_until(next);
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      const std::size_t due = std::min(stream_.size(), static_cast<std::size_t>(elapsed * rate));
      if (due <= at) continue;
      const ssize_t n = write(far_, stream_.data() + at, due - at);
      const std::size_t took = n > 0 ? static_cast<std::size_t>(n) : 0;
      if (took > 0) Arrived(took);
      lost_ += due - at - took;
      at = due;
    }
  }
  void Flood() {
    std::size_t at = 0;
    while (at < stream_.size() && !stop_) {
      const ssize_t n =
          write(far_, stream_.data() + at, std::min<std::size_t>(4096, stream_.size() - at));
      if (n > 0) {
        at += static_cast<std::size_t>(n);
        Arrived(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EAGAIN) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      } else if (n < 0 && errno != EINTR) {
        break;
      }
    }
  }
  void Arrived(std::size_t count) {
    delivered_ += count;
    if (!record_) return;
    std::lock_guard lock(mutex_);
    arrivals_.emplace_back(delivered_.load(), Clock::now());
  }

  int far_ = -1, near_ = -1;
  std::string name_;
  std::string stream_;
  std::atomic<bool> stop_{false}, done_{false};
  std::atomic<std::size_t> delivered_{0}, lost_{0};
  std::atomic<double> cpu_seconds_{0};
  bool record_ = true;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::size_t, Clock::time_point>> arrivals_;
  std::thread thread_;
};

}  // namespace brunsvoll::testing
