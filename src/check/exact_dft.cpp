#include "check/exact_dft.h"

#include <cmath>
#include <cstddef>

#include "fft/twiddles.h"

namespace brunsvoll {
namespace {

constexpr int kN = static_cast<int>(kFftSize);

// The basis: 1, then cos(2 pi j / 128) for j = 1..31, from the smaller of
// the angles that give it (cos for j <= 16, sin of the complement above).
const std::array<long double, kExactBasis>& Basis() {
  static const std::array<long double, kExactBasis> basis = [] {
    std::array<long double, kExactBasis> b{};
    b[0] = 1;
    for (int j = 1; j < kExactBasis; ++j) {
      const long double unit = 2.0L * kPi / 128.0L;
      b[static_cast<std::size_t>(j)] = j <= 16 ? cos(unit * static_cast<long double>(j))
                                               : sin(unit * static_cast<long double>(32 - j));
    }
    return b;
  }();
  return basis;
}

// Adds `times` * cos(2 pi m / 128) to q, for any whole m.
template <class T>
void AddCos(std::array<T, kExactBasis>& q, int m, T times) {
  m = ((m % kN) + kN) % kN;
  if (m > kN / 2) m = kN - m;  // cos is even: 0..64
  if (m == kN / 4) return;     // cos(pi / 2) = 0
  if (m < kN / 4) {
    q[static_cast<std::size_t>(m)] += times;
  } else {
    q[static_cast<std::size_t>(kN / 2 - m)] -= times;  // cos(pi - a) = -cos a
  }
}

// X[k] = sum (a + ib)(c - is) with c - is = e^(-2 pi i m / 128), m = nk:
// real part a c + b s, imaginary part b c - a s, where s_m = c_(32 - m).
template <class T, class In>
void Accumulate(const In& re, const In& im, int k, std::array<T, kExactBasis>& qr,
                std::array<T, kExactBasis>& qi) {
  for (int n = 0; n < kN; ++n) {
    const T a = static_cast<T>(re[static_cast<std::size_t>(n)]);
    const T b = static_cast<T>(im[static_cast<std::size_t>(n)]);
    const int m = (n * k) % kN;
    AddCos(qr, m, a);
    AddCos(qr, kN / 4 - m, b);
    AddCos(qi, m, b);
    AddCos(qi, kN / 4 - m, -a);
  }
}

template <class T>
long double EvaluateAny(const std::array<T, kExactBasis>& q) {
  // Neumaier's compensated sum of the 32 terms.
  const auto& basis = Basis();
  long double sum = 0, compensation = 0;
  for (std::size_t j = 0; j < q.size(); ++j) {
    const long double term = static_cast<long double>(q[j]) * basis[j];
    const long double t = sum + term;
    compensation += std::fabs(sum) >= std::fabs(term) ? (sum - t) + term : (term - t) + sum;
    sum = t;
  }
  return sum + compensation;
}

}  // namespace

long double Evaluate(const ExactCoordinates& q) { return EvaluateAny(q); }

bool SameMagnitude(const ExactCoordinates& a, const ExactCoordinates& b) {
  bool same = true, opposite = true;
  for (std::size_t j = 0; j < a.size(); ++j) {
    same = same && a[j] == b[j];
    opposite = opposite && a[j] == -b[j];
  }
  return same || opposite;
}

Complex128 ExactDft128(const Complex128& x) {
  Complex128 X;
  for (int k = 0; k < kN; ++k) {
    std::array<long double, kExactBasis> qr{}, qi{};
    Accumulate(x.re, x.im, k, qr, qi);
    X.re[static_cast<std::size_t>(k)] = EvaluateAny(qr);
    X.im[static_cast<std::size_t>(k)] = EvaluateAny(qi);
  }
  return X;
}

ExactSpectrum ExactDft128(const std::array<std::int32_t, kFftSize>& re,
                          const std::array<std::int32_t, kFftSize>& im) {
  ExactSpectrum X;
  for (int k = 0; k < kN; ++k) {
    ExactReal& xr = X.re[static_cast<std::size_t>(k)];
    ExactReal& xi = X.im[static_cast<std::size_t>(k)];
    Accumulate(re, im, k, xr.q, xi.q);
    xr.value = Evaluate(xr.q);
    xi.value = Evaluate(xi.q);
  }
  return X;
}

}  // namespace brunsvoll
