#include "plot/chart.h"

#include <algorithm>
#include <cmath>

#include "core/numtext.h"

namespace brunsvoll {
namespace {

constexpr int kLeft = 70, kRight = 10, kTop = 20, kBottom = 10;

int Round(long double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

ChartFrame ChartFrameOf(int width, int height) {
  return {kLeft, kTop, std::max(kLeft + 1, width - kRight), std::max(kTop + 1, height - kBottom)};
}

ChartRange ChartRangeOf(const Chart& chart) {
  long double low = 0, high = 0;
  for (const ChartSeries& s : chart.series)
    for (long double v : s.values)
      if (std::isfinite(v)) {
        low = std::min(low, v);
        high = std::max(high, v);
      }
  if (low == high) return {-1, 1};
  return {low, high};
}

void DrawChart(const Chart& chart, int width, int height, PlotCanvas& canvas) {
  const ChartFrame f = ChartFrameOf(width, height);
  const ChartRange r = ChartRangeOf(chart);
  const auto y = [&](long double v) {
    return f.bottom - Round((v - r.low) * (f.bottom - f.top) / (r.high - r.low));
  };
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
  canvas.TextOut(2, f.top, FixedText(r.high, 2));
  canvas.TextOut(2, f.bottom - 14, FixedText(r.low, 2));
  for (const ChartSeries& s : chart.series) {
    const std::size_t n = s.values.size();
    if (n == 0) continue;
    canvas.SetPenColor(s.color);
    canvas.SetPenWidth(s.width);
    const auto x = [&](std::size_t i) {
      return n == 1 ? f.left
                    : f.left + static_cast<int>(i * static_cast<std::size_t>(f.right - f.left) /
                                                (n - 1));
    };
    bool drawing = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isfinite(s.values[i])) {
        drawing = false;
        continue;
      }
      if (drawing)
        canvas.LineTo(x(i), y(s.values[i]));
      else
        canvas.MoveTo(x(i), y(s.values[i]));
      drawing = true;
    }
  }
}

}  // namespace brunsvoll
