#include "check/exact_dft.h"

#include <cmath>
#include <cstddef>

#include "fft/twiddles.h"

namespace brunsvoll {
namespace {

constexpr std::size_t kN = kFftSize;

// e^(-2 pi i m / 128) = c - i s for m = 0..127: the first quadrant from
// long-double cos and sin, the other three by exact quarter-turn symmetry.
struct ExactTwiddle {
  long double c;
  long double s;
};

const std::array<ExactTwiddle, kN>& ExactTwiddles() {
  static const std::array<ExactTwiddle, kN> table = [] {
    std::array<ExactTwiddle, kN> t{};
    for (std::size_t m = 0; m < kN; ++m) {
      const long double angle = 2.0L * kPi * static_cast<long double>(m % 32) / 128.0L;
      const long double c = cos(angle), s = sin(angle);
      switch (m / 32) {
        case 0:
          t[m] = {c, s};
          break;
        case 1:
          t[m] = {-s, c};
          break;
        case 2:
          t[m] = {-c, -s};
          break;
        default:
          t[m] = {s, -c};
          break;
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

Complex128 ExactDft128(const Complex128& x) {
  const auto& w = ExactTwiddles();
  Complex128 X;
  for (std::size_t k = 0; k < kN; ++k) {
    long double re = 0, im = 0;
    for (std::size_t n = 0; n < kN; ++n) {
      const ExactTwiddle& t = w[(n * k) % kN];
      re += x.re[n] * t.c + x.im[n] * t.s;
      im += x.im[n] * t.c - x.re[n] * t.s;
    }
    X.re[k] = re;
    X.im[k] = im;
  }
  return X;
}

}  // namespace brunsvoll
