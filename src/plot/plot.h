// The graph window's plot, without Qt: which lines, texts and points "Update"
// draws, at which pixels and in which order, for the four data sets.
//
// The plot draws on a PlotCanvas, operation by operation, in client pixels
// with y growing downwards. A conversion error (the scale entry, or a
// received field or word that the integer entry parser rejects) is thrown as
// EConvertError at the point where it arises; everything drawn before it
// stays on the canvas.
//
// Arithmetic: integer positions are 32-bit and wrap around (computed in
// unsigned types); real products are formed in `long double` and rounded to
// the nearest integer, ties to even. Nothing is clipped: a point outside the
// frame is drawn where it falls.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/onebased_array.h"
#include "core/sizes.h"

namespace brunsvoll {

enum class PenColor { kBlack, kRed, kBlue };

// What the plot draws with: a pen (colour and width) with a current
// position, texts, and a dotted focus rectangle.
class PlotCanvas {
 public:
  virtual ~PlotCanvas() = default;
  virtual void SetPenColor(PenColor color) = 0;
  virtual void SetPenWidth(int width) = 0;
  // The border of the rectangle left..right-1, top..bottom-1, every other
  // pixel inverted: drawing it twice at the same place removes it.
  virtual void DrawFocusRect(int left, int top, int right, int bottom) = 0;
  // Black text with its top-left corner at (x, y), on an opaque background
  // of the window colour.
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  virtual void MoveTo(int x, int y) = 0;
  // A line with the current pen from the current position to (x, y), which
  // becomes the current position; the end point itself is left for the next
  // line.
  virtual void LineTo(int x, int y) = 0;
};

// "Data for display" and "Conversion to display".
enum class PlotData { kInput, kConverted };
enum class PlotConversion { kFft, kIfft };

struct PlotSettings {
  PlotData data = PlotData::kInput;
  PlotConversion conversion = PlotConversion::kFft;
  std::string scale = "1";  // the text of the scale entry
  bool real = true;
  bool imaginary = false;
};

// The workspace data the plot reads.
struct PlotSources {
  std::span<const float, kFftSize> fft_r;
  std::span<const float, kFftSize> fft_i;
  const OneBasedArray<std::int32_t, kFftSize>& ifft_in_r;
  const OneBasedArray<std::int32_t, kFftSize>& ifft_in_i;
  std::span<const char, kRxHexSize> rx_hex;
};

// The bit-string helper that tests the sign of an 18-bit field: the four
// bits of a hex digit, or `bits` left as it was for another character. The
// plot uses HexDigitToBits of the bit-string helpers; a test may watch the
// calls through one of its own.
using DigitToBits = std::function<void(char digit, std::string& bits)>;

// The plot's fixed geometry.
inline constexpr int kFrameLeft = 40;
inline constexpr int kFrameTop = 10;
inline constexpr int kFrameRight = 1320;
inline constexpr int kFrameBottom = 410;
inline constexpr int kZeroLine = 210;
inline constexpr int kSampleStep = 10;  // sample k lies at x = 40 + 10k

// One press of "Update": the frame, the "1", the zero line, the scale
// labels, the grid, then the red real and the blue imaginary curve as the
// settings choose. Throws EConvertError where a text cannot be read.
void DrawPlot(const PlotSettings& settings, const PlotSources& sources, PlotCanvas& canvas);
// The same, with the sign test of received fields through `digit_to_bits`.
void DrawPlot(const PlotSettings& settings, const PlotSources& sources,
              const DigitToBits& digit_to_bits, PlotCanvas& canvas);

}  // namespace brunsvoll
