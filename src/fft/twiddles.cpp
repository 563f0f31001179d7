/*
 * Builds the angle, cosine and sine table by repeated addition.
 */
#include "fft/twiddles.h"

namespace brunsvoll {

std::vector<Twiddle> SinglePrecisionTwiddles(long double step, int count) {
  std::vector<Twiddle> table;
  table.reserve(static_cast<std::size_t>(count));
  float angle = 0;
  for (int n = 0; n < count; ++n) {
    Twiddle t;
    t.angle = angle;
    t.c = float(cos(static_cast<long double>(angle)));
    t.s = float(sin(static_cast<long double>(angle)));
    table.push_back(t);
    // Computing n * step instead would lose the accumulated rounding that the listings show.
    angle = float(static_cast<long double>(angle) + step);
  }
  return table;
}

}  // namespace brunsvoll
