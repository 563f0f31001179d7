// The wire layout of the board's frames and answers, in numbers: the one
// place both the virtual board (which computes) and the check of its answer
// (which reads) take it from. docs/board-protocol.md describes the protocol.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/sizes.h"

namespace brunsvoll::board_frame {

// A frame: the start byte, a 32-bit address, a 32-bit word count N, N words.
inline constexpr std::uint8_t kStart = 0x33;
inline constexpr std::size_t kWordBytes = 4;
inline constexpr std::size_t kAddressAt = 1;
inline constexpr std::size_t kCountAt = kAddressAt + kWordBytes;
inline constexpr std::size_t kHeaderBytes = kCountAt + kWordBytes;  // 9
// The words of the frame the board transforms, and its size in bytes (521).
inline constexpr std::uint32_t kFftWords = kFftSize;
inline constexpr std::size_t kFftFrameBytes = kHeaderBytes + kWordBytes * kFftWords;
// The most words an image of the workbench's transmit buffer can carry.
inline constexpr std::uint32_t kMaxWords = (kTxBufSize - kHeaderBytes) / kWordBytes;

// The answer: per bin a real word then an imaginary word (1024 bytes).
inline constexpr std::size_t kAnswerBytes = 2 * kWordBytes * kFftWords;

// A 32-bit big-endian word at `at`; the caller makes sure four bytes are there.
constexpr std::uint32_t ReadWord(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}
// The four bytes of a word, most significant first.
constexpr std::array<std::uint8_t, kWordBytes> WordBytes(std::uint32_t word) {
  return {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
          static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
}

// An input word's halves: the real part in bits 15..0, the imaginary part in
// bits 31..16, each a 16-bit two's-complement value.
struct Halves {
  std::int16_t re;
  std::int16_t im;
};
constexpr Halves SplitWord(std::uint32_t word) {
  return {static_cast<std::int16_t>(word & 0xFFFFu), static_cast<std::int16_t>(word >> 16)};
}

// An answer word: the value in bits 17..0 as an 18-bit two's complement;
// bits 31..18 are zero on a sound board, or copies of bit 17 on one that
// sign-extends its values.
inline constexpr int kFieldBits = 18;
inline constexpr std::uint32_t kFieldMask = (1u << kFieldBits) - 1;
inline constexpr std::int32_t kFieldMin = -(1 << (kFieldBits - 1));     // -131072
inline constexpr std::int32_t kFieldMax = (1 << (kFieldBits - 1)) - 1;  // 131071
constexpr std::int32_t FieldValue(std::uint32_t word) {
  constexpr std::uint32_t sign = 1u << (kFieldBits - 1);
  return static_cast<std::int32_t>((word & kFieldMask) ^ sign) - static_cast<std::int32_t>(sign);
}
constexpr bool HasStrayBits(std::uint32_t word) { return (word >> kFieldBits) != 0; }
// Whether bits 31..18 are neither all zero nor all copies of bit 17: no
// sign extension of the value, and so a fault (0xFFFC0000 for 0 is one).
constexpr bool HasBadHighBits(std::uint32_t word) {
  constexpr std::uint32_t kHighOnes = ~std::uint32_t{0} >> kFieldBits;  // bits 31..18 as 0..13
  const std::uint32_t high = word >> kFieldBits;
  const bool sign = (word >> (kFieldBits - 1) & 1u) != 0;
  return high != 0 && !(sign && high == kHighOnes);
}
// The word as a sound board sends it: a sign extension in bits 31..18
// cleared, any other high bits kept, so that a board that sign-extends its
// values compares word for word with one that does not.
constexpr std::uint32_t WithoutSignExtension(std::uint32_t word) {
  return HasStrayBits(word) && !HasBadHighBits(word) ? word & kFieldMask : word;
}
// The word that carries `value` (its low 18 bits) with bits 31..18 zero.
constexpr std::uint32_t FieldWord(std::int32_t value) {
  return static_cast<std::uint32_t>(value) & kFieldMask;
}

}  // namespace brunsvoll::board_frame
