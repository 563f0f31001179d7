#include "serial/pending_input.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

namespace brunsvoll {
namespace {

// One read() of a terminal gives at most about 4 KiB.
constexpr std::size_t kReadSize = 16384;
// After a pass that took little the thread lets the next bytes gather this
// long before it looks again, so that a line is taken in a few large reads
// rather than in one per byte or two. At 4 000 000 baud 5 ms bring 2 000
// bytes; the smallest kernel queue (a pseudo-terminal's) holds about 16 000.
// A pass that took more than a terminal's read goes on at once: the input
// comes faster than any line (a flood through a pseudo-terminal).
constexpr int kGatherMs = 5;
constexpr std::size_t kLittle = 4096;

}  // namespace

PendingInput::PendingInput(std::size_t limit)
    : limit_(limit), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PendingInput::~PendingInput() {
  Stop();
  if (wake_ >= 0) ::close(wake_);
}

void PendingInput::Start(Line& line) {
  Stop();
  if (line.WaitFd() < 0 || wake_ < 0) return;
  std::lock_guard lock(mutex_);
  stop_ = false;
  taking_ = true;
  thread_ = std::thread([this, &line] { Loop(line); });
}

void PendingInput::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  room_.notify_all();
  const std::uint64_t one = 1;
  while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  thread_.join();
  std::uint64_t drained = 0;
  while (::read(wake_, &drained, sizeof drained) < 0 && errno == EINTR) {
  }
  std::lock_guard lock(mutex_);
  taking_ = false;
}

bool PendingInput::Taking() const {
  std::lock_guard lock(mutex_);
  return taking_;
}

std::size_t PendingInput::ReadOnce(Line& line, std::unique_lock<std::mutex>& lock) {
  const std::size_t room = limit_ - (bytes_.size() - head_);
  std::array<std::uint8_t, kReadSize> buf;
  const std::span into(buf.data(), std::min(room, buf.size()));
  // The read runs without the lock, so that the handlers can take meanwhile;
  // only this thread (or, while it does not run, the caller) appends.
  lock.unlock();
  const Result<std::size_t> read = line.Read(into, std::chrono::milliseconds(0));
  lock.lock();
  if (!read) {
    failed_ = true;
    failure_ = read.error;
    return kFailed;
  }
  if (head_ > 0 && head_ >= bytes_.size() / 2) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  bytes_.insert(bytes_.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(read.value));
  return read.value;
}

void PendingInput::Loop(Line& line) {
  const int fd = line.WaitFd();
  std::unique_lock lock(mutex_);
  // What the line holds already is taken before the first wait: a network
  // line keeps aside the bytes that came while "Port settings" waited for
  // the server's answers, where poll() cannot see them.
  std::size_t first = 0;
  while (!stop_ && bytes_.size() - head_ < limit_ && (first = ReadOnce(line, lock)) > 0 &&
         first != kFailed) {
  }
  const bool ended = first == kFailed;
  while (!stop_ && !ended) {
    if (bytes_.size() - head_ >= limit_) {
      room_.wait(lock, [this] { return stop_ || bytes_.size() - head_ < limit_; });
      continue;
    }
    lock.unlock();
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
    const int ready = ::poll(p, 2, -1);
    lock.lock();
    if (stop_) break;
    if (ready < 0 && errno == EINTR) continue;
    // A wait that fails or a descriptor that is gone end the taking as a
    // failed read would; a hang-up is what the next read reports.
    if (ready < 0 || (p[0].revents & POLLNVAL)) {
      failed_ = true;
      failure_ = ready < 0 ? errno : EBADF;
      break;
    }
    if (p[0].revents == 0) continue;
    // Everything that waits, then a pause to let more gather.
    std::size_t got = 0, pass = 0;
    while (!stop_ && bytes_.size() - head_ < limit_ && (got = ReadOnce(line, lock)) > 0 &&
           got != kFailed)
      pass += got;
    if (got == kFailed) break;
    if (pass > kLittle) continue;
    lock.unlock();
    pollfd wake{wake_, POLLIN, 0};
    ::poll(&wake, 1, kGatherMs);
    lock.lock();
  }
  taking_ = false;
}

void PendingInput::TakeNow(Line& line) {
  std::unique_lock lock(mutex_);
  std::size_t got = 0;
  while (bytes_.size() - head_ < limit_ && (got = ReadOnce(line, lock)) > 0 && got != kFailed) {
  }
}

std::size_t PendingInput::Take(std::span<std::uint8_t> into) {
  std::size_t n = 0;
  {
    std::lock_guard lock(mutex_);
    n = std::min(into.size(), bytes_.size() - head_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(head_), n, into.begin());
    head_ += n;
    if (head_ == bytes_.size()) {
      bytes_.clear();
      head_ = 0;
    }
  }
  if (n > 0) room_.notify_all();
  return n;
}

std::size_t PendingInput::Count() const {
  std::lock_guard lock(mutex_);
  return bytes_.size() - head_;
}

int PendingInput::Failure() const {
  std::lock_guard lock(mutex_);
  return failed_ ? failure_ : 0;
}

bool PendingInput::TakeFailure() {
  std::lock_guard lock(mutex_);
  const bool failed = failed_ && head_ == bytes_.size();
  if (failed) failed_ = false;
  return failed;
}

}  // namespace brunsvoll
