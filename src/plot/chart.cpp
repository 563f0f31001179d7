/*
 * Turns a chart's series into pen moves, lines and texts on a PlotCanvas. DrawChart first fixes
 * the frame from the pixel size and the range from the values, and builds from them the two
 * mappings, value to y and point to x, that the axes and curves share. The tick functions choose a
 * step from the pixels at hand and draw nothing. Frame, zero line and axes come first with one
 * black pen, then the series in order, so later curves lie over earlier ones.
 */
#include "plot/chart.h"

#include <algorithm>
#include <cmath>

#include "core/numtext.h"

namespace brunsvoll {
namespace {

constexpr int kLeft = 70, kRight = 10, kTop = 20, kBottom = 10;
constexpr int kAxisBottom = 36;  // the bin axis's ticks, labels and title
constexpr int kTickLength = 4;
constexpr int kCharWidth = 7;  // about, for centring a label on its tick
constexpr int kTextHeight = 14;

int Round(long double v) { return static_cast<int>(std::lround(v)); }

// An estimate from the byte count, good enough to centre a label; a character of several bytes
// counts several times.
int Width(const std::string& text) { return static_cast<int>(text.size()) * kCharWidth; }

}  // namespace

ChartFrame ChartFrameOf(int width, int height, bool x_axis) {
  const int bottom = x_axis ? kAxisBottom : kBottom;
  // The frame keeps at least one pixel each way, however small the window: width 60 gives right =
  // max(71, 50) = 71.
  return {kLeft, kTop, std::max(kLeft + 1, width - kRight), std::max(kTop + 1, height - bottom)};
}

ChartRange ChartRangeOf(const Chart& chart) {
  // Starting both at 0 keeps the zero line inside the range. NaN and infinities are skipped, as
  // one of them would spoil the scale.
  long double low = 0, high = 0;
  for (const ChartSeries& s : chart.series)
    for (long double v : s.values)
      if (std::isfinite(v)) {
        low = std::min(low, v);
        high = std::max(high, v);
      }
  // Since low <= 0 <= high, they are equal only when both are 0. Widening keeps the y mapping from
  // dividing by zero and ValueTicksOf from taking the logarithm of 0.
  if (low == high) return {-1, 1};
  return {low, high};
}

ValueTicks ValueTicksOf(const ChartRange& range, int pixels) {
  ValueTicks ticks;
  const long double most = std::max(2, pixels / 30);
  // The smallest step that keeps to the tick count. For 0..30 over 300 pixels, most = 10 and raw =
  // 3, so power = 1; factor 5 is the first to reach 3 and the ticks are 0, 5, ..., 30.
  const long double raw = (range.high - range.low) / most;
  long double power = std::pow(10.0L, std::floor(std::log10(raw)));
  long double step = power;
  for (const long double factor : {1.0L, 2.0L, 5.0L, 10.0L})
    if (factor * power >= raw) {
      step = factor * power;
      break;
    }
  // A step of 0.5 has floor(log10) = -1 and needs 1 decimal; 0.02 needs 2. From 1 up, labels are
  // whole numbers.
  if (step < 1) ticks.decimals = static_cast<int>(std::lround(-std::floor(std::log10(step))));
  // Multiples of the step, counted as integers so that no sum drifts.
  const auto first = static_cast<long long>(std::ceil(range.low / step));
  const auto last = static_cast<long long>(std::floor(range.high / step));
  for (long long m = first; m <= last; ++m)
    ticks.values.push_back(static_cast<long double>(m) * step);
  return ticks;
}

std::vector<int> PointTicksOf(std::size_t points, int pixels) {
  std::vector<int> ticks;
  // Without this return, points - 1 below would wrap around to a huge number.
  if (points == 0) return ticks;
  const std::size_t most = static_cast<std::size_t>(std::max(2, pixels / 50));
  // Doubles until the ticks fit. For 128 points over 600 pixels most = 12: step 8 gives 127 / 8 +
  // 1 = 16 ticks, step 16 gives 8, at 0, 16, ..., 112.
  std::size_t step = 1;
  while ((points - 1) / step + 1 > most) step *= 2;
  for (std::size_t i = 0; i < points; i += step) ticks.push_back(static_cast<int>(i));
  return ticks;
}

namespace {

// The value axis: a tick and a label at each multiple of the step.
template <class Y>
void DrawValueAxis(const ChartFrame& f, const ChartRange& r, const Y& y, PlotCanvas& canvas) {
  const ValueTicks ticks = ValueTicksOf(r, f.bottom - f.top);
  for (const long double v : ticks.values) {
    canvas.MoveTo(f.left - kTickLength, y(v));
    canvas.LineTo(f.left, y(v));
    canvas.TextOut(2, y(v) - kTextHeight / 2, FixedText(v, ticks.decimals));
  }
}

// The points' axis under the frame: ticks, their labels and the title.
template <class X>
void DrawPointAxis(const ChartFrame& f, const std::string& title, std::size_t points, const X& x,
                   PlotCanvas& canvas) {
  for (const int i : PointTicksOf(points, f.right - f.left)) {
    const int at = x(static_cast<std::size_t>(i), points);
    canvas.MoveTo(at, f.bottom);
    canvas.LineTo(at, f.bottom + kTickLength);
    const std::string label = std::to_string(i);
    canvas.TextOut(at - Width(label) / 2, f.bottom + kTickLength + 1, label);
  }
  canvas.TextOut((f.left + f.right - Width(title)) / 2, f.bottom + kTickLength + 2 + kTextHeight,
                 title);
}

}  // namespace

void DrawChart(const Chart& chart, int width, int height, PlotCanvas& canvas) {
  const bool x_axis = !chart.x_title.empty();
  const ChartFrame f = ChartFrameOf(width, height, x_axis);
  const ChartRange r = ChartRangeOf(chart);
  const auto y = [&](long double v) {
    // Pixels grow downwards, so the value's share of the height is taken off the bottom. With top
    // 20, bottom 200 and range -1..1, value 0 lies at 200 - 90 = 110.
    return f.bottom - Round((v - r.low) * (f.bottom - f.top) / (r.high - r.low));
  };
  // The point axis follows the longest series. Each curve is spread by its own length, so a
  // shorter one still spans the frame and its points do not match the ticks.
  std::size_t points = 0;
  for (const ChartSeries& s : chart.series) points = std::max(points, s.values.size());
  const auto x_of = [&](std::size_t i, std::size_t n) {
    // A single point sits at the left edge, which also avoids dividing by n - 1 = 0.
    return n <= 1 ? f.left
                  : f.left +
                        static_cast<int>(i * static_cast<std::size_t>(f.right - f.left) / (n - 1));
  };
  // The axes below set no pen of their own and rely on this one, so they must be drawn before the
  // series change it.
  canvas.SetPenColor(PenColor::kBlack);
  canvas.SetPenWidth(1);
  canvas.TextOut(f.left, 2, chart.title);
  canvas.MoveTo(f.left, f.top);
  canvas.LineTo(f.right, f.top);
  canvas.LineTo(f.right, f.bottom);
  canvas.LineTo(f.left, f.bottom);
  canvas.LineTo(f.left, f.top);
  canvas.MoveTo(f.left, y(0));
  canvas.LineTo(f.right, y(0));
  DrawValueAxis(f, r, y, canvas);
  if (x_axis) DrawPointAxis(f, chart.x_title, points, x_of, canvas);
  for (const ChartSeries& s : chart.series) {
    const std::size_t n = s.values.size();
    if (n == 0) continue;
    canvas.SetPenColor(s.color);
    canvas.SetPenWidth(s.width);
    bool drawing = false;
    for (std::size_t i = 0; i < n; ++i) {
      // A value that is not finite breaks the curve: 1, 2, NaN, 4, 5 draws 1 to 2 and 4 to 5. A
      // finite value alone between two gaps gets only a MoveTo, so no line shows it.
      if (!std::isfinite(s.values[i])) {
        drawing = false;
        continue;
      }
      if (drawing)
        canvas.LineTo(x_of(i, n), y(s.values[i]));
      else
        canvas.MoveTo(x_of(i, n), y(s.values[i]));
      drawing = true;
    }
  }
}

}  // namespace brunsvoll
