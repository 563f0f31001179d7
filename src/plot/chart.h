// A chart of values per bin (or per frame), without Qt: the frame, the zero
// line, the value axis with its ticks, the bin axis with its ticks and title
// when the chart has one, and a curve per series, on a PlotCanvas. The
// campaign's results window draws a frame's answer against the exact values
// and its error per bin with it.
//
// The chart fills width x height pixels. The curves' y range is the span of
// all their values and 0 (a span of nothing widens to -1..1); value v lies
// at y = bottom - (v - low) * (bottom - top) / (high - low), rounded to
// nearest, and point i of n at x = left + i * (right - left) / (n - 1).
// The value ticks are the multiples of a step of 1, 2 or 5 times a power of
// ten within the range, about one every 30 pixels at most; the bin ticks
// the multiples of a power of two, about one every 50 pixels at most.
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
  // The title of the axis of the points ("bin"), under the frame with the
  // points' ticks; none when empty.
  std::string x_title = {};
};

// Where the chart's frame lies inside width x height: room on the left for
// the value labels, and below for the bin axis when there is one.
struct ChartFrame {
  int left, top, right, bottom;
};
ChartFrame ChartFrameOf(int width, int height, bool x_axis = false);

// The y range of the chart's series: low <= 0 <= high, low < high.
struct ChartRange {
  long double low, high;
};
ChartRange ChartRangeOf(const Chart& chart);

// The value ticks of `range` over `pixels` of height, lowest first, and the
// decimals their labels need.
struct ValueTicks {
  std::vector<long double> values;
  int decimals = 0;
};
ValueTicks ValueTicksOf(const ChartRange& range, int pixels);
// The ticks of `points` points over `pixels` of width: 0 and the multiples
// of the step below the last point.
std::vector<int> PointTicksOf(std::size_t points, int pixels);

void DrawChart(const Chart& chart, int width, int height, PlotCanvas& canvas);

}  // namespace brunsvoll
