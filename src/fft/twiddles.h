// The workbench's arithmetic contract, shared by all its calculators:
//
//   Every real expression is evaluated in `long double`, the x87 extended
//   format (64-bit significand, round to nearest, ties to even). A value is
//   rounded to single precision exactly where it is stored into a `float`
//   variable or array, and nowhere else; such stores are always written as a
//   visible assignment, `x = float(expr)`.
//
// Twiddle factors are built from a single-precision angle that is stepped by
// an extended-precision constant and stored back as single precision after
// every step, so the angles drift from exact multiples in the way the
// reference listings show.
#pragma once

#include <cmath>
#include <vector>

namespace brunsvoll {

// pi rounded to a 64-bit significand.
inline constexpr long double kPi = 3.141592653589793238462643383279502884L;

// The workbench's sine and cosine: extended precision in and out. Calls
// inside the project's namespace are written unqualified, and an argument of
// any other type (a `float`, a `double`, an `int`) picks the deleted template
// and does not compile, so no call silently uses a narrower function.
inline long double sin(long double x) { return std::sin(x); }
inline long double cos(long double x) { return std::cos(x); }
template <typename T>
T sin(T) = delete;
template <typename T>
T cos(T) = delete;

struct Twiddle {
  float angle;  // the single-precision angle of this entry
  float c;      // cos(angle), stored as single precision
  float s;      // sin(angle), stored as single precision
};

// `count` twiddles: angle 0 first, then angle = float(angle + step) after
// each entry, `step` held in extended precision (negative for a forward
// transform).
std::vector<Twiddle> SinglePrecisionTwiddles(long double step, int count);

}  // namespace brunsvoll
