// "Calculate Twiddles": the 64 twiddle factors of the 128-point FFT, listed
// as angle in degrees, single-precision cosine and sine, and both at the
// integer scale 2^9 = 512 in decimal and in hex.
//
// The angle is the single-precision angle of SinglePrecisionTwiddles (step
// -pi/64), so the rows show its accumulated rounding (row 32's cosine is
// -4.01339264044509E-7, not 0). Degrees use the factor 57.3, not 180/pi.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fft/butterfly.h"

namespace brunsvoll {

// The header line, 127 characters.
inline constexpr std::string_view kTwiddleTableHeader =
    "N         GRAD              COSX      COS_CONV                   -SINX       -SIN_CONV      "
    "       HEX_COSX            HEX_SINX";

// The header and the 64 rows N = 0..63, each row
// N, 10 blanks, GRAD, then 6 blanks before each of COSX, COS_CONV, -SINX,
// -SIN_CONV, HEX_COSX, HEX_SINX.
std::vector<std::string> TwiddleTableLines();

// A twiddle value at the integer scale 512: value * 512 rounded to the
// nearest integer, ties to even (COS_CONV and -SIN_CONV of the table).
std::int32_t TwiddleToInteger(float value);

// The 64 integer twiddles of the 128-point FFT, (COS_CONV, -SIN_CONV) of
// rows 0..63: the twiddles of the board's fixed-point transform.
std::vector<IntComplex> IntegerTwiddles128();

// Those 64 twiddles as the text of the RTL's twiddle ROM (hdl/
// bv_twiddle_rom.v reads it with $readmemh): one a line, 8 lower-case hex
// digits, -SIN_CONV in bits 31..16 and COS_CONV in bits 15..0 as 16-bit
// two's complement. The one source of the ROM's integers: the export's
// twiddles.hex and the Verilated board's ROM are this text.
std::string TwiddleRomHex();

}  // namespace brunsvoll
