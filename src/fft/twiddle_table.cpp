/*
 * Produces the listing, the integer twiddles and the ROM text from one angle sequence, 64 steps of
 * -pi/64. All integers go through TwiddleToInteger, so the listed values and the ROM agree row by
 * row.
 */
#include "fft/twiddle_table.h"

#include <cstdint>
#include <cstdio>

#include "core/numtext.h"
#include "fft/twiddles.h"

namespace brunsvoll {

namespace {
constexpr int kRows = 64;
}  // namespace

std::int32_t TwiddleToInteger(float value) {
  // One in 2^9: the integer twiddles keep nine fraction bits.
  constexpr long double kScale = 1.0L / 512;
  // Row 16 has the cosine 0.7071, which gives 362.04 and so 362.
  return Low32(RoundToInt64(static_cast<long double>(value) / kScale));
}

std::vector<IntComplex> IntegerTwiddles128() {
  std::vector<IntComplex> twiddles;
  twiddles.reserve(kRows);
  for (const Twiddle& t : SinglePrecisionTwiddles(-kPi / 64, kRows))
    twiddles.push_back({TwiddleToInteger(t.c), TwiddleToInteger(t.s)});
  return twiddles;
}

std::vector<std::string> TwiddleTableLines() {
  constexpr long double kDegreesPerRadian = 57.3L;
  const std::string six(6, ' ');

  std::vector<std::string> lines;
  lines.reserve(kRows + 1);
  lines.emplace_back(kTwiddleTableHeader);
  const std::vector<Twiddle> table = SinglePrecisionTwiddles(-kPi / 64, kRows);
  for (int n = 0; n < kRows; ++n) {
    const Twiddle& t = table[static_cast<std::size_t>(n)];
    float degrees;
    // The product is stored as a float before it is rounded to whole degrees: row 16 gives about
    // -45.003, listed as -45.
    degrees = float(static_cast<long double>(t.angle) * kDegreesPerRadian);
    const std::int64_t grad = RoundToInt64(degrees);
    const std::int32_t cos_conv = TwiddleToInteger(t.c);
    const std::int32_t sin_conv = TwiddleToInteger(t.s);
    lines.push_back(IntToStr(n) + std::string(10, ' ') + IntToStr(grad) + six + FloatToStr(t.c) +
                    six + IntToStr(cos_conv) + six + FloatToStr(t.s) + six + IntToStr(sin_conv) +
                    six + IntToHex(cos_conv, 5) + six + IntToHex(sin_conv, 5));
  }
  return lines;
}

std::string TwiddleRomHex() {
  std::string text;
  for (const IntComplex& t : IntegerTwiddles128()) {
    char line[16];
    // The real part is masked because a negative value would otherwise set all the upper bits and
    // overwrite the imaginary half. Row 48 has -362 in both parts and gives fe96fe96. The line
    // needs 10 characters with its newline and terminator, so it fits the buffer.
    std::snprintf(
        line, sizeof line, "%08x\n",
        static_cast<std::uint32_t>(t.im) << 16 | (static_cast<std::uint32_t>(t.re) & 0xFFFFu));
    text += line;
  }
  return text;
}

}  // namespace brunsvoll
