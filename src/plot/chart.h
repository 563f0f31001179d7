// A chart of values per bin (or per frame), without Qt: the frame, the zero
// line, the range's labels and a curve per series, on a PlotCanvas. The
// campaign's results window draws a frame's answer against the exact values
// and its error per bin with it.
//
// The chart fills width x height pixels. The curves' y range is the span of
// all their values and 0 (a span of nothing widens to -1..1); value v lies
// at y = bottom - (v - low) * (bottom - top) / (high - low), rounded to
// nearest, and point i of n at x = left + i * (right - left) / (n - 1).
#pragma once

#include <string>
#include <vector>

#include "plot/plot.h"

namespace brunsvoll {

struct ChartSeries {
  PenColor color = PenColor::kBlack;
  int width = 1;
  std::vector<long double> values;
};

struct Chart {
  std::string title;
  std::vector<ChartSeries> series;
};

// Where the chart's frame lies inside width x height.
struct ChartFrame {
  int left, top, right, bottom;
};
ChartFrame ChartFrameOf(int width, int height);

// The y range of the chart's series: low <= 0 <= high, low < high.
struct ChartRange {
  long double low, high;
};
ChartRange ChartRangeOf(const Chart& chart);

void DrawChart(const Chart& chart, int width, int height, PlotCanvas& canvas);

}  // namespace brunsvoll
