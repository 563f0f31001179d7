#include "plot/plot.h"

#include "core/numtext.h"
#include "fft/bits.h"

namespace brunsvoll {
namespace {

// 32-bit integer arithmetic that wraps around, as the plot's positions do.
std::int32_t Wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::uint32_t U(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// y = 210 - s * v, the product in 32-bit integer arithmetic.
std::int32_t IntegerY(std::int32_t scale, std::int32_t value) {
  return Wrap(U(kZeroLine) - U(scale) * U(value));
}

// y = 210 - round(product), the product rounded to a 64-bit integer (ties to
// even) and the position kept to its low 32 bits.
std::int32_t RoundedY(long double product) {
  const auto rounded = static_cast<std::uint64_t>(RoundToInt64(product));
  return Wrap(U(kZeroLine) - static_cast<std::uint32_t>(rounded));
}

// The received text at positions first .. first + count - 1 with "0x" in
// front, for the integer entry parser. The parser reads only up to a NUL, so
// the text ends there: same value, and an error names what was read ("'0x'"
// for a field that starts with a NUL).
std::string HexField(std::span<const char, kRxHexSize> rx_hex, int first, int count) {
  const std::string_view chars(rx_hex.data() + first, static_cast<std::size_t>(count));
  return "0x" + std::string(chars.substr(0, chars.find('\0')));
}

// 2^-9, the single-precision constant that scales a received 18-bit field.
constexpr float kFieldScale = 0.001953125f;

class Curve {
 public:
  Curve(const PlotSettings& settings, const PlotSources& sources, const DigitToBits& digit_to_bits,
        std::int32_t scale, bool imaginary)
      : settings_(settings),
        sources_(sources),
        digit_to_bits_(digit_to_bits),
        scale_(scale),
        imaginary_(imaginary) {}

  // The plotted position of sample k; throws where a received text is
  // rejected.
  std::int32_t Y(int k) const {
    const bool fft = settings_.conversion == PlotConversion::kFft;
    if (settings_.data == PlotData::kInput) {
      if (fft) {
        const float v = imaginary_ ? sources_.fft_i[static_cast<std::size_t>(k)]
                                   : sources_.fft_r[static_cast<std::size_t>(k)];
        return RoundedY(static_cast<long double>(scale_) * static_cast<long double>(v));
      }
      const std::int32_t v = imaginary_ ? sources_.ifft_in_i[k + 1] : sources_.ifft_in_r[k + 1];
      return IntegerY(scale_, v);
    }
    if (fft) return FieldY(16 * k + (imaginary_ ? 11 : 3));
    // Eight digits: a 32-bit two's-complement word.
    const std::int32_t v = StrToInt(HexField(sources_.rx_hex, 16 * k + (imaginary_ ? 9 : 1), 8));
    return IntegerY(scale_, v);
  }

 private:
  // A five-digit 18-bit field starting at `first`. Its sign bit (bit 17, the
  // value 2 of the first digit) is tested on the first digit's bit string;
  // with the sign set the field is read as F - 262144 + 1. The first digit is
  // not masked, so a field starting with 4 or more keeps all its 20 bits. The
  // board's data are plotted by exactly this rule.
  std::int32_t FieldY(int first) const {
    const std::int32_t field = StrToInt(HexField(sources_.rx_hex, first, 5));
    std::string bits;
    digit_to_bits_(sources_.rx_hex[static_cast<std::size_t>(first)], bits);
    const std::int32_t v =
        bits.size() > 2 && bits[2] == '1' ? field - StrToInt("0x40000") + 1 : field;
    const long double scaled = static_cast<long double>(v) * static_cast<long double>(kFieldScale);
    return RoundedY(static_cast<long double>(scale_) * scaled);
  }

  const PlotSettings& settings_;
  const PlotSources& sources_;
  const DigitToBits& digit_to_bits_;
  std::int32_t scale_;
  bool imaginary_;
};

void DrawCurve(const Curve& curve, PlotCanvas& canvas) {
  canvas.MoveTo(kFrameLeft, curve.Y(0));
  for (int k = 1; k < kFftSize; ++k) canvas.LineTo(kFrameLeft + kSampleStep * k, curve.Y(k));
}

}  // namespace

void DrawPlot(const PlotSettings& settings, const PlotSources& sources,
              const DigitToBits& digit_to_bits, PlotCanvas& canvas) {
  canvas.SetPenColor(PenColor::kBlack);
  canvas.SetPenWidth(1);
  canvas.DrawFocusRect(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom);
  canvas.TextOut(35, 415, "1");
  canvas.MoveTo(kFrameLeft, kZeroLine);
  canvas.LineTo(kFrameRight, kZeroLine);

  // The scale labels at the amplitudes 128, 64, 32, -32, -64, -128.
  const std::int32_t scale = StrToInt(settings.scale);
  for (const std::int32_t amplitude : {128, 64, 32, -32, -64, -128})
    canvas.TextOut(20, IntegerY(scale, amplitude), IntToStr(amplitude));

  // The grid: a line at every sample but the first, every fifth one (n = 4,
  // 9, ..., 124) reaching 10 pixels below the frame; the sample numbers 5,
  // 10, ..., 125 start 2 pixels left of those long marks.
  for (int n = 1; n < kFftSize; ++n) {
    const int x = kFrameLeft + kSampleStep * n;
    canvas.MoveTo(x, kFrameTop);
    canvas.LineTo(x, n % 5 == 4 ? kFrameBottom + 10 : kFrameBottom);
    canvas.LineTo(x, kFrameBottom);
    if (n % 5 == 0) canvas.TextOut(x - 12, 415, IntToStr(n));
  }

  canvas.SetPenWidth(2);
  if (settings.real) {
    canvas.SetPenColor(PenColor::kRed);
    DrawCurve(Curve(settings, sources, digit_to_bits, scale, false), canvas);
  }
  if (settings.imaginary) {
    canvas.SetPenColor(PenColor::kBlue);
    DrawCurve(Curve(settings, sources, digit_to_bits, scale, true), canvas);
  }
}

void DrawPlot(const PlotSettings& settings, const PlotSources& sources, PlotCanvas& canvas) {
  DrawPlot(settings, sources, HexDigitToBits, canvas);
}

}  // namespace brunsvoll
