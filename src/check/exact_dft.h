// The exact transform the check compares the board's answer with.
//
// X[k] = sum over n of x[n] * e^(-2 pi i n k / 128), in the units of the
// inputs (no scaling). Arithmetic contract: every value is a `long double`
// (x87 extended), and the twiddles come from long-double sin and cos of the
// exact angles 2 pi m / 128 (m = n k mod 128), folded into the first quadrant
// so that the quarter-turn values are exact; nothing is stored in single
// precision.
#pragma once

#include <array>

#include "core/sizes.h"

namespace brunsvoll {

// 128 complex values, real and imaginary parts apart.
struct Complex128 {
  std::array<long double, kFftSize> re{};
  std::array<long double, kFftSize> im{};
};

Complex128 ExactDft128(const Complex128& x);

}  // namespace brunsvoll
