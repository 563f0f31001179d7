// "Calculate 8-point FFT": a fixed 8-point radix-2 decimation-in-time FFT of
// a unit impulse in the real part of sample 3 (counting from 1), listed step
// by step: the four twiddles, the indices of every butterfly of the three
// stages, the eight results and the eight input samples (38 lines).
//
// It is a small model of the 128-point FFT with the same arithmetic: the
// twiddles come from SinglePrecisionTwiddles (step -pi/4), and each
// butterfly evaluates in long double and stores every part as single
// precision, so results 2, 4, 6 and 8 carry the single-precision cos(-pi/2)
// (+-4.37113882867379E-8) in their real parts.
#pragma once

#include <string>
#include <vector>

namespace brunsvoll {

std::vector<std::string> EightPointFftLines();

}  // namespace brunsvoll
