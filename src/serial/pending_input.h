// The port's input, taken as it comes while acquisition runs.
//
// A terminal's kernel queue is small (a pseudo-terminal holds about 16 KiB,
// a serial driver about 64 KiB: 0.7 s at 921 600 baud), so a reader that
// looks only once a tick loses bytes on a fast line. PendingInput takes them
// on a thread of its own, as soon as poll() reports them, into a buffer of
// its own, from which the window's handlers take them in order: the ticks
// in reads of at most 4096 bytes, "Receive" before it reads the port itself.
// The buffer is bounded: when it is full the thread stops taking, and the
// kernel's queue (and then the line) holds the rest, as without it.
//
// Plain C++: the thread reads through the line's Read, with no wait.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "serial/line.h"

namespace brunsvoll {

// 16 MiB: 40 seconds of the fastest rate the settings allow (4 000 000 baud,
// 400 000 bytes a second), and what a flood through a pseudo-terminal brings
// in two seconds, so that a tick of 1000 ms never has the taking wait.
inline constexpr std::size_t kPendingLimit = std::size_t{16} << 20;

class PendingInput {
 public:
  explicit PendingInput(std::size_t limit = kPendingLimit);
  ~PendingInput();
  PendingInput(const PendingInput&) = delete;
  PendingInput& operator=(const PendingInput&) = delete;

  // Starts taking from `line` on the thread (after stopping a taking that
  // runs). Nothing is started for a line with nothing to wait on (no port).
  void Start(Line& line);
  // Stops the thread; what it took stays pending. Returns at once when none
  // runs.
  void Stop();
  // Whether the thread takes: started, not stopped, and the port has not
  // failed.
  bool Taking() const;

  // Takes on the calling thread what `line` holds now, without waiting, as
  // far as the bound allows (for a tick while the thread does not run).
  void TakeNow(Line& line);
  // Moves the oldest pending bytes into `into`, as many as fit; returns
  // their count.
  std::size_t Take(std::span<std::uint8_t> into);
  std::size_t Count() const;
  // Whether a read of the port failed (a hang-up, an error) since the last
  // call, with nothing more taken after it; the taking ends at a failure.
  bool TakeFailure();
  // The reason of the failed read not yet taken (TakeFailure), or 0.
  int Failure() const;

 private:
  void Loop(Line& line);
  // Appends what one read without waiting gives and returns its count, or
  // kFailed when the read failed.
  static constexpr std::size_t kFailed = static_cast<std::size_t>(-1);
  std::size_t ReadOnce(Line& line, std::unique_lock<std::mutex>& lock);

  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable room_;  // signalled when bytes are taken out or on stop
  std::vector<std::uint8_t> bytes_;
  std::size_t head_ = 0;  // bytes_[head_..] are pending
  bool failed_ = false;
  int failure_ = 0;  // the failed read's errno
  bool stop_ = false;
  bool taking_ = false;
  int wake_ = -1;  // an eventfd that ends the thread's poll()
  std::thread thread_;
};

}  // namespace brunsvoll
