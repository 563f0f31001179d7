#include "fft/eight_point.h"

#include <array>

#include "app/numtext.h"
#include "fft/twiddles.h"

namespace brunsvoll {
namespace {

// Indices count from 1, as in the listing; element 0 is unused.
struct Signal {
  std::array<float, 9> re{};
  std::array<float, 9> im{};
};

struct Butterfly {
  int t;  // top element
  int b;  // bottom element
  int w;  // twiddle
};

// P -> Q through one butterfly with twiddle (w_re, w_im).
void RunButterfly(const Signal& p, Signal& q, const Butterfly& bf, float w_re, float w_im) {
  const long double bre = p.re[bf.b], bim = p.im[bf.b];
  float prod_re, prod_im;
  prod_re = float(bre * w_re - bim * w_im);
  prod_im = float(bre * w_im + bim * w_re);
  const long double tre = p.re[bf.t], tim = p.im[bf.t];
  q.re[bf.t] = float(tre + prod_re);
  q.im[bf.t] = float(tim + prod_im);
  q.re[bf.b] = float(tre - prod_re);
  q.im[bf.b] = float(tim - prod_im);
}

}  // namespace

std::vector<std::string> EightPointFftLines() {
  const std::string five(5, ' ');
  const std::string six(6, ' ');
  std::vector<std::string> lines;

  Signal x;
  x.re[3] = 1;
  // The input in bit-reversed order.
  constexpr std::array<int, 9> kBitReversed = {0, 1, 5, 3, 7, 2, 6, 4, 8};
  Signal X;
  for (int k = 1; k <= 8; ++k) {
    X.re[k] = x.re[kBitReversed[k]];
    X.im[k] = x.im[kBitReversed[k]];
  }

  lines.push_back("-------Twiddle factors----------------");
  const std::vector<Twiddle> table = SinglePrecisionTwiddles(-kPi / 4, 4);
  std::array<float, 5> w_re{}, w_im{};
  for (int k = 1; k <= 4; ++k) {
    w_re[k] = table[static_cast<std::size_t>(k - 1)].c;
    w_im[k] = table[static_cast<std::size_t>(k - 1)].s;
    lines.push_back(IntToStr(k) + five + FloatToStr(w_re[k]) + six + FloatToStr(w_im[k]));
  }
  auto run = [&](const Signal& p, Signal& q, const Butterfly& bf) {
    RunButterfly(p, q, bf, w_re[bf.w], w_im[bf.w]);
  };

  Signal Y, Z;
  lines.push_back("Stage 1");
  constexpr Butterfly kStage1[] = {{1, 2, 1}, {3, 4, 1}, {5, 6, 1}, {7, 8, 1}};
  int number = 1;
  for (const Butterfly& bf : kStage1) {
    lines.push_back(IntToStr(number++) + five + IntToStr(bf.t) + five + IntToStr(bf.b));
    run(X, Y, bf);
  }

  lines.push_back("Stage2");
  constexpr Butterfly kStage2[2][2] = {{{1, 3, 1}, {2, 4, 3}}, {{5, 7, 1}, {6, 8, 3}}};
  for (int group = 1; group <= 2; ++group) {
    for (int i = 1; i <= 2; ++i) {
      const Butterfly& bf = kStage2[group - 1][i - 1];
      lines.push_back(IntToStr(group) + five + IntToStr(bf.t) + five + IntToStr(bf.b) + five +
                      IntToStr(bf.w) + five + IntToStr(i));
      run(Y, Z, bf);
    }
  }

  lines.push_back("Stage3");
  constexpr Butterfly kStage3[] = {{1, 5, 1}, {2, 6, 2}, {3, 7, 3}, {4, 8, 4}};
  for (const Butterfly& bf : kStage3) {
    lines.push_back("3" + five + IntToStr(bf.t) + five + IntToStr(bf.b) + five + IntToStr(bf.w));
    run(Z, Y, bf);
  }

  lines.push_back("Real part" + std::string(12, ' ') + "Imaginary part");
  for (int k = 1; k <= 8; ++k)
    lines.push_back(IntToStr(k) + five + FloatToStr(Y.re[k]) + five + FloatToStr(Y.im[k]));

  lines.push_back("------Input data---------------------");
  for (int k = 1; k <= 8; ++k) lines.push_back(FloatToStr(x.re[k]) + six + FloatToStr(x.im[k]));
  return lines;
}

}  // namespace brunsvoll
