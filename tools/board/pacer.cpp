/*
 * Holds queued bytes and lets them out against a clock the caller supplies. Queue dates a burst
 * only when nothing was waiting, and Send works out from that date how many bytes the line could
 * have carried in total, so a late call catches up.
 */
#include "tools/board/pacer.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace brunsvoll::board {

void Pacer::Queue(std::span<const std::uint8_t> bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  if (out_.empty()) {
    burst_start_ = now;
    burst_sent_ = 0;
  }
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

int Pacer::Send(int fd, Clock::time_point now) {
  std::size_t allowed = out_.size();
  int timeout_ms = -1;
  if (!out_.empty() && !fast_) {
    const double elapsed = std::chrono::duration<double>(now - burst_start_).count();
    // At 1920 bytes a second, 10 ms into a burst makes 19.2, cut to 19; with 12 already sent, 7
    // more may go.
    const auto due = static_cast<std::size_t>(elapsed * line_rate_);
    allowed = due > burst_sent_ ? std::min(out_.size(), due - burst_sent_) : 0;
    if (allowed == 0) timeout_ms = 1;
  }
  if (allowed > 0) {
    std::vector<std::uint8_t> chunk(out_.begin(),
                                    out_.begin() + static_cast<std::ptrdiff_t>(allowed));
    const ssize_t n = ::write(fd, chunk.data(), chunk.size());
    if (n > 0) {
      out_.erase(out_.begin(), out_.begin() + n);
      burst_sent_ += static_cast<std::size_t>(n);
    }
    if (n < 0 || static_cast<std::size_t>(n) < chunk.size())
      timeout_ms = 5;  // the line is full
    else if (!out_.empty())
      timeout_ms = fast_ ? 0 : 1;
  }
  return timeout_ms;
}

}  // namespace brunsvoll::board
