// "Receive" and every tick of the acquisition timer: one read from the port,
// its hex text in rx_hex, and its hex-dump listing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/sizes.h"
#include "serial/port.h"

namespace brunsvoll {

// Writes the hex text of `bytes` (two upper-case digits per byte, high nibble
// first) into `rx_hex` from position 0, as far as it reaches: the text of
// the first 2048 bytes. Positions after the text keep their contents.
void StoreRxHex(std::span<const std::uint8_t> bytes, std::array<char, kRxHexSize>& rx_hex);

// The listing of one read: its hex text, three spaces after every 8
// characters, a line after every 64, and the final line (possibly empty).
// Built from the bytes themselves, so a read longer than rx_hex holds is
// listed whole: (2n div 64) + 1 lines for n bytes.
std::vector<std::string> ReceptionListing(std::span<const std::uint8_t> bytes);

enum class ReceiveOutcome {
  kFailed,    // "ReadFile failed"
  kNothing,   // "Zero bytes read"
  kReceived,  // "N bytes read": rx_buf and rx_hex hold the read
};
struct Reception {
  ReceiveOutcome outcome = ReceiveOutcome::kFailed;
  std::size_t count = 0;
};

// Reads up to 4096 bytes into `rx_buf` with the port's read time-out and, when
// bytes came, stores their hex text in `rx_hex`.
Reception Receive(PortLayer& ports, int com_handle, std::array<std::uint8_t, kRxBufSize>& rx_buf,
                  std::array<char, kRxHexSize>& rx_hex);
std::string ReceptionStatus(const Reception& reception);

}  // namespace brunsvoll
