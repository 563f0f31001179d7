// Frames and answers as bytes, for the tests of the check.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace brunsvoll {

using Bytes = std::vector<std::uint8_t>;

inline void PutWord(Bytes& bytes, std::uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<std::uint8_t>(word >> shift));
}

// A frame as "Convert to bin" makes it: 33, the address 8000, the count, the
// words (imaginary half high, real half low).
inline Bytes Frame(const std::vector<std::pair<int, int>>& samples, std::uint32_t count = 128) {
  Bytes bytes{0x33};
  PutWord(bytes, 0x8000);
  PutWord(bytes, count);
  for (const auto& [re, im] : samples)
    PutWord(bytes, (static_cast<std::uint32_t>(im) & 0xFFFFu) << 16 |
                       (static_cast<std::uint32_t>(re) & 0xFFFFu));
  return bytes;
}

// 128 samples, all zero but `at`, which holds (re, im).
inline std::vector<std::pair<int, int>> Impulse(int re, int im, int at = 0) {
  std::vector<std::pair<int, int>> s(128, {0, 0});
  s[static_cast<std::size_t>(at)] = {re, im};
  return s;
}

// An answer of 128 bins (re, im), each word the 18-bit field with bits
// 31..18 zero.
inline Bytes Answer(const std::vector<std::pair<int, int>>& bins) {
  Bytes bytes;
  for (const auto& [re, im] : bins) {
    PutWord(bytes, static_cast<std::uint32_t>(re) & 0x3FFFFu);
    PutWord(bytes, static_cast<std::uint32_t>(im) & 0x3FFFFu);
  }
  return bytes;
}

}  // namespace brunsvoll
