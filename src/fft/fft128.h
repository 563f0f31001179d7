// The 128-point FFT/IFFT calculator in single precision.
//
// Arithmetic (as every workbench calculator): each expression is evaluated in
// `long double`, and rounded to single precision exactly where it is stored
// into a `float`. The twiddle table is built from a single-precision angle
// stepped by -pi/64 ("FFT") or +pi/64 ("IFFT"). The input is loaded
// bit-reversed and transformed by the seven stages of radix2_128.h; nothing
// is scaled, so the FFT of a complex exponential of amplitude 1 gives 128 and
// an IFFT of an FFT returns the samples times 128.
//
// One butterfly, with W = (c, s) the twiddle entry:
//   Tr = float(Xr[k]*c - Xi[k]*s),  Ti = float(Xr[k]*s + Xi[k]*c)
//   Yr[j] = float(Xr[j] + Tr), Yi[j] = float(Xi[j] + Ti)
//   Yr[k] = float(Xr[j] - Tr), Yi[k] = float(Xi[j] - Ti)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/onebased_array.h"
#include "core/sizes.h"
#include "fft/radix2_128.h"
#include "fft/twiddles.h"

namespace brunsvoll {

// The "Conversion type" of the 128-point workbench.
enum class TransformDirection { kFft, kIfft };

struct ComplexF {
  float re = 0;
  float im = 0;
};

// The line that follows stage 6 on every run.
inline constexpr char kStage7Header[] = "J members (real imag)       K members  (real imag)";

// The 64-entry twiddle table of a direction.
std::vector<Twiddle> Twiddles128(TransformDirection direction);

// One single-precision butterfly (see the top of this file).
void SinglePrecisionButterfly(const Twiddle& w, const ComplexF& xj, const ComplexF& xk,
                              ComplexF& yj, ComplexF& yk);

namespace detail {

// The listing line of a butterfly of `stage`: J, the four results (general
// float text, or with `round_result` the integer text of the full 64-bit
// rounded value), K only in stages 1 to 4, separated by five or six blanks.
std::string ButterflyLine(const ButterflyStep& step, const ComplexF& yj, const ComplexF& yk,
                          bool round_result);

}  // namespace detail

struct Fft128Result {
  StageArray<ComplexF> output;     // position p holds bin p - 1
  std::vector<std::string> lines;  // the 64 lines of the listed stage and the header
};

// Transforms fft_r/fft_i (left unchanged). Lists the butterflies of
// `listed_stage` (1..7; any other value lists none) and puts kStage7Header
// between stages 6 and 7. In stage 7, right after each butterfly, its four
// results are rounded to integers (ties to even) and their low 32 bits stored
// in ifft_in_r/ifft_in_i.
Fft128Result Calculate128(const std::array<float, kFftSize>& fft_r,
                          const std::array<float, kFftSize>& fft_i, TransformDirection direction,
                          int listed_stage, bool round_result,
                          OneBasedArray<std::int32_t, kFftSize>& ifft_in_r,
                          OneBasedArray<std::int32_t, kFftSize>& ifft_in_i);

}  // namespace brunsvoll
