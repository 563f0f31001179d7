// The reference fixed-point FFT: the transform the board is meant to run
// (docs/board-protocol.md), and the variants of it that the catalogue of
// faults tries.
//
// Arithmetic contract: integers only. The 16-bit halves of each input word
// are loaded in 7-bit bit-reversed order; seven radix-2 stages run in the
// workbench's order (stage s: half-span h = 2^(s-1), G = 128 / 2^s groups,
// butterfly m of group g joins j = 2hg + m and k = j + h with twiddle entry
// mG); the twiddles are the integers of the workbench's table at the scale
// 512 (COS_CONV, -SIN_CONV); each butterfly takes the complex product of the
// k member and the twiddle in 32-bit arithmetic, cuts bits 26..9 of each
// part as the product divided by 512 rounded down, and adds it to and
// subtracts it from the j member; every result is held in 18 bits, two's
// complement (it wraps).
//
// This is written apart from the virtual board's transform (tools/board), so
// that a test comparing the two on many frames means something.
#pragma once

#include <array>
#include <cstdint>

#include "check/diagnosis.h"

namespace brunsvoll {

// 128 bins of 18-bit values.
struct FixedBins {
  std::array<std::int32_t, kFftSize> re{};
  std::array<std::int32_t, kFftSize> im{};
  friend bool operator==(const FixedBins&, const FixedBins&) = default;
};

// How a variant departs from the reference; the defaults are the reference.
struct FixedFftVariant {
  bool swap_input_halves = false;   // the real half read from bits 31..16
  bool natural_order = false;       // the input loaded in natural order
  bool conjugate_twiddles = false;  // twiddle (COS_CONV, +SIN_CONV)
  int twiddle_offset = 0;           // entry (mG + offset) mod 64
  int shift = 9;                    // the product divided by 2^shift
  bool round_nearest = false;       // ... rounded to nearest (half up), not down
  bool saturate = false;            // results clamped to 18 bits, not wrapped
  bool halve = false;               // every stage's results halved (rounded down)
};

FixedBins FixedFft(const FrameWords& words, const FixedFftVariant& variant = {});

// The bins, and whether any result of any stage (a butterfly's sum or
// difference, or a product cut to 18 bits) left -131072..131071 before it
// was held to 18 bits: then the bins are not the transform's, even where the
// exact transform fits.
struct FixedFftRun {
  FixedBins bins;
  bool wrapped = false;
};
FixedFftRun RunFixedFft(const FrameWords& words, const FixedFftVariant& variant = {});

// The answer's 256 words for bins: each value in bits 17..0, bits 31..18 zero.
AnswerWords AnswerWordsFor(const FixedBins& bins);

}  // namespace brunsvoll
