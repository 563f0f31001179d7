// The chart of values per bin: where its frame, zero line and curves fall.
#include "plot/chart.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(p.texts, (std::vector<std::string>{"error per bin", "30.00", "-10.00"}));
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
