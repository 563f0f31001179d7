// The test-signal generator of the 128-point workbench.
//
// In "FFT" mode it synthesises 128 samples from cosine harmonics (into fft_r)
// and sine harmonics (into fft_i), k = 1..64, each of amplitude 1/k, plus an
// optional constant level of 1 in fft_r, all divided by an integer
// normalisation. Sample n (1..128) is stored at element n - 1, at the phase
// x = (n - 1)*pi/64, so the samples span one period of the fundamental.
//
// Arithmetic: `long double`, with a single-precision store into fft_r/fft_i
// after every harmonic, after the constant level and after the division, in
// that order; the running sum is rounded after each harmonic, not once.
//
// In "IFFT" mode it copies the rounded result of the last 128-point run
// (ifft_in_r/ifft_in_i) into fft_r/fft_i, unscaled, so that the calculator
// can transform it back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/onebased_array.h"
#include "core/sizes.h"
#include "fft/fft128.h"

namespace brunsvoll {

inline constexpr char kNormalizationErrorText[] = "Normalization must be greater than 0";
inline constexpr char kArraysFilledText[] = "Arrays fft_r and fft_i have been filled in";

// The ticked harmonics, by harmonic number k = 1..64 (element 0 unused).
struct HarmonicChoice {
  std::array<bool, 65> cosine{};
  std::array<bool, 65> sine{};
  bool constant_level = false;
};

// Synthesises the test signal (normalization >= 1) and returns its 128
// listing lines: n, five blanks, fft_r[n - 1], five blanks, fft_i[n - 1].
std::vector<std::string> SynthesizeTestSignal(const HarmonicChoice& choice,
                                              std::int32_t normalization,
                                              std::array<float, kFftSize>& fft_r,
                                              std::array<float, kFftSize>& fft_i);

// Copies ifft_in_r/ifft_in_i[k] into fft_r/fft_i[k - 1], each converted to
// single precision, and returns the 128 lines: k, five blanks, the two
// integers with five blanks between.
std::vector<std::string> CopySpectrumBack(const OneBasedArray<std::int32_t, kFftSize>& ifft_in_r,
                                          const OneBasedArray<std::int32_t, kFftSize>& ifft_in_i,
                                          std::array<float, kFftSize>& fft_r,
                                          std::array<float, kFftSize>& fft_i);

struct GenerateResult {
  bool filled = false;  // false: normalization below 1, nothing changed
  std::vector<std::string> lines;
};

// "Generate input for FFT/IFFT": the normalisation check, then synthesis
// ("FFT") or the copy ("IFFT").
GenerateResult GenerateInput(TransformDirection direction, const HarmonicChoice& choice,
                             std::int32_t normalization,
                             const OneBasedArray<std::int32_t, kFftSize>& ifft_in_r,
                             const OneBasedArray<std::int32_t, kFftSize>& ifft_in_i,
                             std::array<float, kFftSize>& fft_r,
                             std::array<float, kFftSize>& fft_i);

}  // namespace brunsvoll
