// The faults the board can be told to show, as a test of the workbench's
// check: one bit of every answer flipped, bins a few units off, and what
// bits 31..18 of its answer words hold.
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

// What bits 31..18 of every answer word hold: zero (the board's own way),
// copies of bit 17 (a board that sign-extends its 18-bit values, which the
// check accepts), or all ones whatever the value (0xFFFC0000 for 0: a fault).
enum class HighBits { kZero, kSignExtend, kOnes };

// "sign" or "ones", as --high-bits takes it; nothing for any other text.
std::optional<HighBits> ParseHighBits(const std::string& text);

// Sets bits 31..18 of every whole word of `answer` as `high` says.
void SetHighBits(std::span<std::uint8_t> answer, HighBits high);

// UNITS added to one word of every answer: the PART word (real or
// imaginary) of bin BIN, its 18-bit value wrapping as the board's does. A
// board whose rounding differs from the reference's in a few bins answers
// so: a unit off passes the tolerance, but is not bit-exact.
struct Nudge {
  int bin = 0;
  bool imaginary = false;
  std::int32_t units = 0;

  bool operator==(const Nudge&) const = default;
};

// "BIN:PART:UNITS", as --nudge takes it: BIN 0..127, PART re or im, UNITS a
// whole number from -131072 to 131071 other than 0 ("5:re:1", "40:im:-1").
std::optional<Nudge> ParseNudge(const std::string& text);

// "bin 5's real word 1 unit up", for the board's reports.
std::string NudgeText(const Nudge& nudge);

// Adds the units in an answer of 128 bins; a word outside `answer` is left
// alone.
void ApplyNudge(std::span<std::uint8_t> answer, const Nudge& nudge);

}  // namespace brunsvoll::board
