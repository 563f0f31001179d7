/*
 * Runs a fixed 8-point transform of a unit impulse and returns its trace as text lines. The input
 * is reordered into X, and the stages then pass values from X to Y, Y to Z and Z back to Y, so the
 * results end in Y while x stays intact for the closing list. Each stage is a table of index
 * triples that drives both the arithmetic and the printed indices.
 */
#include "fft/eight_point.h"

#include <array>

#include "core/numtext.h"
#include "fft/fft128.h"
#include "fft/twiddles.h"

namespace brunsvoll {
namespace {

// Indices count from 1, as in the listing; element 0 is unused.
using Signal = std::array<ComplexF, 9>;

// The indices count from 1, and run subtracts 1 from w to reach the twiddle table.
struct Butterfly {
  int t;  // top element
  int b;  // bottom element
  int w;  // twiddle
};

}  // namespace

std::vector<std::string> EightPointFftLines() {
  const std::string five(5, ' ');
  const std::string six(6, ' ');
  std::vector<std::string> lines;

  Signal x{};
  x[3].re = 1;
  // The input in bit-reversed order.
  constexpr std::array<int, 9> kBitReversed = {0, 1, 5, 3, 7, 2, 6, 4, 8};
  Signal X{};
  // The source is k - 1 with its three bits reversed, plus 1: k = 2 gives 001, reversed 100, so
  // X[2] takes x[5]. The impulse at 3 stays in place, since 010 reads the same both ways.
  for (int k = 1; k <= 8; ++k) X[k] = x[kBitReversed[k]];

  lines.push_back("-------Twiddle factors----------------");
  const std::vector<Twiddle> table = SinglePrecisionTwiddles(-kPi / 4, 4);
  for (int k = 1; k <= 4; ++k) {
    const Twiddle& w = table[static_cast<std::size_t>(k - 1)];
    lines.push_back(IntToStr(k) + five + FloatToStr(w.c) + six + FloatToStr(w.s));
  }
  // The 128-point calculator's butterfly, with twiddle W[bf.w].
  auto run = [&](const Signal& p, Signal& q, const Butterfly& bf) {
    SinglePrecisionButterfly(table[static_cast<std::size_t>(bf.w - 1)], p[bf.t], p[bf.b], q[bf.t],
                             q[bf.b]);
  };

  Signal Y{}, Z{};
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
    // Y still holds the stage 1 values here. The four butterflies write each of its elements 1 to
    // 8 once, so none of them survives into the results.
    run(Z, Y, bf);
  }

  lines.push_back("Real part" + std::string(12, ' ') + "Imaginary part");
  for (int k = 1; k <= 8; ++k)
    lines.push_back(IntToStr(k) + five + FloatToStr(Y[k].re) + five + FloatToStr(Y[k].im));

  lines.push_back("------Input data---------------------");
  for (int k = 1; k <= 8; ++k) lines.push_back(FloatToStr(x[k].re) + six + FloatToStr(x[k].im));
  return lines;
}

}  // namespace brunsvoll
