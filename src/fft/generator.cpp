/*
 * Fills fft_r and fft_i for the next transform and builds the listing in the same pass, one line
 * per sample. GenerateInput is the guarded entry: it checks the divisor, then runs one of the two
 * fillers. SynthesizeTestSignal divides without a check of its own, so a direct caller must pass
 * at least 1. Both fillers overwrite all 128 elements, so nothing of an earlier fill remains.
 */
#include "fft/generator.h"

#include "core/numtext.h"
#include "fft/twiddles.h"

namespace brunsvoll {
namespace {

constexpr char kS5[] = "     ";

}  // namespace

std::vector<std::string> SynthesizeTestSignal(const HarmonicChoice& choice,
                                              std::int32_t normalization,
                                              std::array<float, kFftSize>& fft_r,
                                              std::array<float, kFftSize>& fft_i) {
  using L = long double;
  // The sums accumulate in the arrays themselves, so without this reset a second run would add to
  // the previous signal.
  fft_r.fill(0);
  fft_i.fill(0);
  const L a = normalization;
  std::vector<std::string> lines;
  lines.reserve(kFftSize);
  for (int n = 1; n <= kFftSize; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    // Harmonic k has the angle t * k / 64. For n = 33 and k = 2, t is 32 pi and the angle is pi,
    // so the cosine adds -1/2.
    const L t = L(n - 1) * kPi;
    for (int k = 1; k <= 64; ++k) {
      if (choice.cosine[static_cast<std::size_t>(k)])
        fft_r[i] = float(L(fft_r[i]) + cos((t * k) / 64) / k);
    }
    if (choice.constant_level) fft_r[i] = float(L(fft_r[i]) + 1);
    fft_r[i] = float(L(fft_r[i]) / a);
    for (int k = 1; k <= 64; ++k) {
      if (choice.sine[static_cast<std::size_t>(k)])
        fft_i[i] = float(L(fft_i[i]) + sin((t * k) / 64) / k);
    }
    fft_i[i] = float(L(fft_i[i]) / a);
    lines.push_back(IntToStr(n) + kS5 + FloatToStr(fft_r[i]) + kS5 + FloatToStr(fft_i[i]));
  }
  return lines;
}

std::vector<std::string> CopySpectrumBack(const OneBasedArray<std::int32_t, kFftSize>& ifft_in_r,
                                          const OneBasedArray<std::int32_t, kFftSize>& ifft_in_i,
                                          std::array<float, kFftSize>& fft_r,
                                          std::array<float, kFftSize>& fft_i) {
  std::vector<std::string> lines;
  lines.reserve(kFftSize);
  for (int k = 1; k <= kFftSize; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    // int32 to single precision: exact up to 2^24, else nearest, ties to even.
    fft_r[i] = float(ifft_in_r[k]);
    fft_i[i] = float(ifft_in_i[k]);
    // Lists the integers, not the stored floats, so the two can differ above 2^24: 16777217 is
    // listed as such but stored as 16777216.
    lines.push_back(IntToStr(k) + kS5 + IntToStr(ifft_in_r[k]) + kS5 + IntToStr(ifft_in_i[k]));
  }
  return lines;
}

GenerateResult GenerateInput(TransformDirection direction, const HarmonicChoice& choice,
                             std::int32_t normalization,
                             const OneBasedArray<std::int32_t, kFftSize>& ifft_in_r,
                             const OneBasedArray<std::int32_t, kFftSize>& ifft_in_i,
                             std::array<float, kFftSize>& fft_r,
                             std::array<float, kFftSize>& fft_i) {
  // Runs before the direction is looked at, so a bad divisor also stops the copy, which does not
  // use it.
  if (normalization < 1) return {};
  // In "IFFT" mode the copy replaces every sample a synthesis would give, so
  // the synthesis is not run.
  if (direction == TransformDirection::kIfft)
    return {true, CopySpectrumBack(ifft_in_r, ifft_in_i, fft_r, fft_i)};
  return {true, SynthesizeTestSignal(choice, normalization, fft_r, fft_i)};
}

}  // namespace brunsvoll
