// The faults the board can be told to show, as a test of the workbench's
// check: today one bit of every answer, flipped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace brunsvoll::board {

// One bit of one word of every answer, flipped: word 2 * bin (real) or
// 2 * bin + 1 (imaginary), bit 0..31 of its 32 big-endian bits.
struct BitFlip {
  int bin = 0;
  bool imaginary = false;
  int bit = 0;

  bool operator==(const BitFlip&) const = default;
};

// "BIN:PART:BIT", as --flip-bit takes it: BIN 0..127, PART re or im, BIT
// 0..31, the numbers in plain decimal. Nothing for any other text.
std::optional<BitFlip> ParseBitFlip(const std::string& text);

// "bit 12 of bin 5's real word", for the board's reports.
std::string BitFlipText(const BitFlip& flip);

// Flips the bit in an answer of 128 bins (1024 bytes). A bit outside
// `answer` is left alone.
void FlipBit(std::span<std::uint8_t> answer, const BitFlip& flip);

}  // namespace brunsvoll::board
