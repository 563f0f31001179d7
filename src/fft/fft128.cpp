/*
 * Runs the 128-point transform in either direction and lists the butterflies of one chosen stage.
 * Samples are loaded in bit-reversed order, and a stage driver then calls back for the butterflies
 * and with stage numbers. Those callbacks do the arithmetic, collect the lines and, in the last
 * stage, store the rounded output in the caller's arrays.
 */
#include "fft/fft128.h"

#include "core/numtext.h"

namespace brunsvoll {
namespace {

constexpr char kS5[] = "     ";
constexpr char kS6[] = "      ";

std::string ValueText(float value, bool round_result) {
  return round_result ? IntToStr(RoundToInt64(value)) : FloatToStr(value);
}

}  // namespace

std::vector<Twiddle> Twiddles128(TransformDirection direction) {
  // The direction changes only the sign of the step, which is 1/128 of a turn. Half a turn of
  // factors is enough, because each butterfly forms both the sum and the difference.
  const long double step = direction == TransformDirection::kFft ? -kPi / 64 : kPi / 64;
  return SinglePrecisionTwiddles(step, kFftSize / 2);
}

void SinglePrecisionButterfly(const Twiddle& w, const ComplexF& xj, const ComplexF& xk,
                              ComplexF& yj, ComplexF& yk) {
  using L = long double;
  float tr, ti;
  // The product is rounded to single precision here, before the sums; keeping it in long double
  // would change the last digits of the results. yj must not be the same object as xj, which is
  // read again for yk after yj has been written.
  tr = float(L(xk.re) * w.c - L(xk.im) * w.s);
  ti = float(L(xk.re) * w.s + L(xk.im) * w.c);
  yj.re = float(L(xj.re) + tr);
  yj.im = float(L(xj.im) + ti);
  yk.re = float(L(xj.re) - tr);
  yk.im = float(L(xj.im) - ti);
}

namespace detail {

std::string ButterflyLine(const ButterflyStep& step, const ComplexF& yj, const ComplexF& yk,
                          bool round_result) {
  std::string line = IntToStr(step.j) + kS5 + ValueText(yj.re, round_result) + kS6 +
                     ValueText(yj.im, round_result) + kS6;
  // From stage 5 on K is left out, and the line holds J and the four values only.
  if (step.stage <= 4) {
    // Stages 2 and 4 have five blanks after K, stage 1 six; stage 3 has six
    // unrounded and five rounded.
    const bool five = step.stage == 2 || step.stage == 4 || (step.stage == 3 && round_result);
    line += IntToStr(step.k) + (five ? kS5 : kS6);
  }
  line += ValueText(yk.re, round_result) + kS6 + ValueText(yk.im, round_result);
  return line;
}

}  // namespace detail

Fft128Result Calculate128(const std::array<float, kFftSize>& fft_r,
                          const std::array<float, kFftSize>& fft_i, TransformDirection direction,
                          int listed_stage, bool round_result,
                          OneBasedArray<std::int32_t, kFftSize>& ifft_in_r,
                          OneBasedArray<std::int32_t, kFftSize>& ifft_in_i) {
  const std::vector<Twiddle> w = Twiddles128(direction);
  const auto input = LoadBitReversed<ComplexF>([&](int i) {
    return ComplexF{fft_r[static_cast<std::size_t>(i)], fft_i[static_cast<std::size_t>(i)]};
  });
  Fft128Result result;
  result.lines.reserve(kFftSize / 2 + 1);
  result.output = RunStages(
      input,
      [&](const ButterflyStep& step, const ComplexF& xj, const ComplexF& xk, ComplexF& yj,
          ComplexF& yk) {
        SinglePrecisionButterfly(w[static_cast<std::size_t>(step.twiddle)], xj, xk, yj, yk);
        // Only the last stage holds the finished transform. It is stored whichever stage is
        // listed, and rounded even when round_result is false, since that flag affects the listing
        // text only.
        if (step.stage == kStages128) {
          ifft_in_r[step.j] = Low32(RoundToInt64(yj.re));
          ifft_in_i[step.j] = Low32(RoundToInt64(yj.im));
          ifft_in_r[step.k] = Low32(RoundToInt64(yk.re));
          ifft_in_i[step.k] = Low32(RoundToInt64(yk.im));
        }
        if (step.stage == listed_stage)
          result.lines.push_back(detail::ButterflyLine(step, yj, yk, round_result));
      },
      [&](int stage) {
        // The header is added even when another stage is listed, hence the one extra line reserved
        // above.
        if (stage == kStages128) result.lines.emplace_back(kStage7Header);
      });
  return result;
}

}  // namespace brunsvoll
