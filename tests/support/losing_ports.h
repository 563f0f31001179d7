// The real POSIX port layer, except that the driver's count of lost input
// (InputLost) is the test's: a pseudo-terminal keeps no such count and
// cannot overrun. The count starts at `lost`, and a write whose number (0
// for the first) is in `loss_at_write` adds its loss once the write is done,
// as if input overran while the answer to those bytes came. With `counts`
// off the port keeps no counts at all. For tests that link brunsvoll_serial.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "serial/port.h"

namespace brunsvoll::testing {

class LosingPorts final : public PortLayer {
 public:
  std::atomic<std::uint64_t> lost{0};
  std::atomic<bool> counts{true};
  std::map<std::size_t, std::uint64_t> loss_at_write;  // set before the writes start

  Result<std::size_t> Write(int fd, std::span<const std::uint8_t> data,
                            std::chrono::milliseconds timeout) override {
    const Result<std::size_t> written = PortLayer::Write(fd, data, timeout);
    const auto loss = loss_at_write.find(writes_++);
    if (loss != loss_at_write.end()) lost += loss->second;
    return written;
  }
  std::optional<std::uint64_t> InputLost(int) override {
    if (!counts) return std::nullopt;
    return lost.load();
  }

 private:
  std::atomic<std::size_t> writes_{0};
};

}  // namespace brunsvoll::testing
