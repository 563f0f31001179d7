// The board's line-rate rule: the bytes of its answers go out no faster than
// the line carries them, unless the board answers at once (--fast).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

namespace brunsvoll::board {

// Bytes a second at `baud`, 8N1: ten bits a byte.
inline double LineRate(std::uint32_t baud) { return baud / 10.0; }

// The bytes waiting to go out, paced at the line rate unless `fast`: a burst
// starts when bytes are queued on an empty line, and by any moment since its
// start no more bytes have gone than the line rate carries. The caller gives
// the moment of each call, so the rule is the same under a test's clock.
class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  Pacer(bool fast, double line_rate) : fast_(fast), line_rate_(line_rate) {}

  void Queue(std::span<const std::uint8_t> bytes, Clock::time_point now);

  // Writes to `fd` what the line rate allows at `now`. Returns how long the
  // serving loop may wait before the next call, in milliseconds (-1: until
  // input arrives).
  int Send(int fd, Clock::time_point now);

  // Bytes queued and not yet written.
  std::size_t Waiting() const { return out_.size(); }

 private:
  bool fast_;
  double line_rate_;
  std::deque<std::uint8_t> out_;
  Clock::time_point burst_start_{};
  std::size_t burst_sent_ = 0;
};

}  // namespace brunsvoll::board
