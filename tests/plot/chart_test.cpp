// The chart of values per bin: where its frame, zero line and curves fall.
#include "plot/chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace brunsvoll {
namespace {

// The canvas's operations: the points of every line, by pen colour.
class Points final : public PlotCanvas {
 public:
  std::vector<std::pair<PenColor, std::pair<int, int>>> moves, lines;
  std::vector<std::string> texts;
  void SetPenColor(PenColor c) override { color_ = c; }
  void SetPenWidth(int) override {}
  void DrawFocusRect(int, int, int, int) override {}
  void TextOut(int, int, const std::string& s) override { texts.push_back(s); }
  void MoveTo(int x, int y) override { moves.push_back({color_, {x, y}}); }
  void LineTo(int x, int y) override { lines.push_back({color_, {x, y}}); }

 private:
  PenColor color_ = PenColor::kBlack;
};

TEST(Chart, ValuesSpanTheFrameFromTheLowestToTheHighest) {
  Chart chart{"error per bin", {{PenColor::kRed, 2, {-10, 30, 10}}}};
  Points p;
  DrawChart(chart, 370, 220, p);
  const ChartFrame f = ChartFrameOf(370, 220);
  EXPECT_EQ(f.left, 70);
  EXPECT_EQ(f.right, 360);
  // The red curve: its first point at the left and the lowest value at the
  // bottom, the highest at the top, the last point at the right.
  std::vector<std::pair<int, int>> red;
  for (const auto& [c, at] : p.moves)
    if (c == PenColor::kRed) red.push_back(at);
  for (const auto& [c, at] : p.lines)
    if (c == PenColor::kRed) red.push_back(at);
  ASSERT_EQ(red.size(), 3u);
  EXPECT_EQ(red[0], std::make_pair(f.left, f.bottom));
  EXPECT_EQ(red[1], std::make_pair(215, f.top));
  EXPECT_EQ(red[2], std::make_pair(f.right, f.bottom - (f.bottom - f.top) / 2));
  // The value axis: a label at each multiple of 10, the step that gives
  // at most one every 30 pixels of the frame's 190.
  EXPECT_EQ(p.texts, (std::vector<std::string>{"error per bin", "-10", "0", "10", "20", "30"}));
}

// A chart with a bin axis: its frame leaves room below for the ticks, their
// labels and the axis's title; the bins are ticked at a power of two.
TEST(Chart, ABinAxisTicksThePointsAndNamesTheAxis) {
  std::vector<long double> error(128, 0);
  error[37] = -4096;
  Chart chart{"error per bin", {{PenColor::kBlue, 2, error}}, "bin"};
  Points p;
  DrawChart(chart, 560, 220, p);
  const ChartFrame f = ChartFrameOf(560, 220, true);
  EXPECT_EQ(f.bottom, 220 - 36);
  EXPECT_EQ(ChartFrameOf(560, 220).bottom, 220 - 10) << "no axis: the frame as before";
  EXPECT_EQ(p.texts,
            (std::vector<std::string>{"error per bin", "-4000", "-3000", "-2000", "-1000", "0", "0",
                                      "16", "32", "48", "64", "80", "96", "112", "bin"}));
  // The tick of bin 64 hangs under the frame at its point.
  const int x64 = f.left + 64 * (f.right - f.left) / 127;
  const auto tick = std::find(p.lines.begin(), p.lines.end(),
                              std::make_pair(PenColor::kBlack, std::make_pair(x64, f.bottom + 4)));
  EXPECT_NE(tick, p.lines.end());
}

TEST(Chart, TicksAtOneTwoOrFiveTimesAPowerOfTen) {
  const struct {
    ChartRange range;
    int pixels;
    std::vector<long double> values;
    int decimals;
  } cases[] = {
      {{-10, 30}, 190, {-10, 0, 10, 20, 30}, 0},
      {{0, 4194304}, 150, {0, 1e6L, 2e6L, 3e6L, 4e6L}, 0},
      {{-0.5L, 0.3L}, 120, {-0.4L, -0.2L, 0, 0.2L}, 1},
      {{-1, 1}, 60, {-1, 0, 1}, 0},
  };
  for (const auto& c : cases) {
    const ValueTicks t = ValueTicksOf(c.range, c.pixels);
    ASSERT_EQ(t.values.size(), c.values.size()) << c.range.low << ".." << c.range.high;
    for (std::size_t i = 0; i < t.values.size(); ++i)
      EXPECT_NEAR(t.values[i], c.values[i], 1e-12L) << c.range.low << ".." << c.range.high;
    EXPECT_EQ(t.decimals, c.decimals);
  }
  EXPECT_EQ(PointTicksOf(128, 480), (std::vector<int>{0, 16, 32, 48, 64, 80, 96, 112}));
  EXPECT_EQ(PointTicksOf(128, 100), (std::vector<int>{0, 64}));
  EXPECT_EQ(PointTicksOf(3, 480), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(PointTicksOf(0, 480).empty());
}

TEST(Chart, TheRangeHoldsZeroAndNothingWidensToOneEachWay) {
  EXPECT_EQ(ChartRangeOf({"", {{PenColor::kBlue, 1, {5, 7}}}}).low, 0);
  EXPECT_EQ(ChartRangeOf({"", {{PenColor::kBlue, 1, {-5, -7}}}}).high, 0);
  const ChartRange none = ChartRangeOf({"", {}});
  EXPECT_EQ(none.low, -1);
  EXPECT_EQ(none.high, 1);
  const ChartRange zeros = ChartRangeOf({"", {{PenColor::kBlue, 1, {0, 0, 0}}}});
  EXPECT_EQ(zeros.low, -1);
  EXPECT_EQ(zeros.high, 1);
}

TEST(Chart, AValueThatIsNoNumberBreaksTheCurve) {
  const long double gap = std::numeric_limits<long double>::quiet_NaN();
  Points p;
  DrawChart({"", {{PenColor::kBlue, 1, {1, gap, 2, 3}}}}, 200, 100, p);
  int blue_moves = 0, blue_lines = 0;
  for (const auto& m : p.moves) blue_moves += m.first == PenColor::kBlue;
  for (const auto& l : p.lines) blue_lines += l.first == PenColor::kBlue;
  EXPECT_EQ(blue_moves, 2);
  EXPECT_EQ(blue_lines, 1);
}

}  // namespace
}  // namespace brunsvoll
