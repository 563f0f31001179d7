// The exact transform the check compares the board's answer with.
//
// X[k] = sum over n of x[n] * e^(-2 pi i n k / 128), in the units of the
// inputs (no scaling). Each part of each bin is held exactly first: every
// cosine and sine of a multiple of 2 pi / 128 is, by the symmetries of the
// circle, plus or minus one of
//
//   1, cos(2 pi j / 128) for j = 1..31,
//
// which are linearly independent over the rationals (a basis of the real
// numbers that sums of the 128th roots of unity make). So a part is a vector
// of 32 coordinates, integers when the inputs are, and two parts are equal
// (or opposite, or zero) exactly when their coordinates are. Only then is
// each part evaluated, once, as a `long double` (x87 extended): the basis
// from long-double cos and sin of angles in the first octant, the sum
// compensated. Nothing is stored in single precision.
#pragma once

#include <array>
#include <cstdint>

#include "core/sizes.h"

namespace brunsvoll {

// 128 complex values, real and imaginary parts apart.
struct Complex128 {
  std::array<long double, kFftSize> re{};
  std::array<long double, kFftSize> im{};
};

Complex128 ExactDft128(const Complex128& x);

// A real number held exactly: q[0] + sum of q[j] cos(2 pi j / 128), j = 1..31.
inline constexpr int kExactBasis = 32;
using ExactCoordinates = std::array<std::int64_t, kExactBasis>;
struct ExactReal {
  ExactCoordinates q{};
  long double value = 0;  // q evaluated
};
// Its value: exactly 0 for zero coordinates, an integer exactly for a whole q[0].
long double Evaluate(const ExactCoordinates& q);
// |a| = |b|, decided exactly.
bool SameMagnitude(const ExactCoordinates& a, const ExactCoordinates& b);

// The exact transform of integer inputs (the 16-bit halves of a frame).
struct ExactSpectrum {
  std::array<ExactReal, kFftSize> re{};
  std::array<ExactReal, kFftSize> im{};
};
ExactSpectrum ExactDft128(const std::array<std::int32_t, kFftSize>& re,
                          const std::array<std::int32_t, kFftSize>& im);

}  // namespace brunsvoll
