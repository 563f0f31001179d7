// The chunked line sequence under the store: appends, rewrites, cuts and
// joins across chunk boundaries, checked against a vector of strings.
#include "log/lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace brunsvoll {
namespace {

// Copies the text of each view ForEach hands out, so a result can still be compared after the
// sequence has been rewritten, cut or moved from.
std::vector<std::string> All(const Lines& lines) {
  std::vector<std::string> all;
  lines.ForEach(0, lines.Count(), [&](std::string_view l) { all.emplace_back(l); });
  return all;
}

// Sums the text alone, with nothing for line ends, which is what Bytes() is held to: {"ab", ""}
// gives 2.
std::size_t BytesOf(const std::vector<std::string>& lines) {
  std::size_t bytes = 0;
  for (const std::string& l : lines) bytes += l.size();
  return bytes;
}

Lines Numbered(int count, std::vector<std::string>& model) {
  Lines lines;
  for (int i = 0; i < count; ++i) {
    model.push_back(std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), '-'));
    lines.PushBack(model.back());
  }
  return lines;
}

TEST(Lines, PushBackFillsChunksAndKeepsEveryLine) {
  std::vector<std::string> model;
  const Lines lines = Numbered(20000, model);
  // The 20000 lines come to 578890 bytes, 88890 of digits and 490000 of dashes. If kChunkBytes
  // grew until this failed, the checks below would no longer cross many chunks, so the test stops
  // here.
  ASSERT_GT(lines.Bytes(), 10 * Lines::kChunkBytes);
  EXPECT_EQ(lines.Count(), model.size());
  EXPECT_EQ(lines.Bytes(), BytesOf(model));
  EXPECT_EQ(All(lines), model);
  for (std::size_t i : {0, 1, 777, 19999}) EXPECT_EQ(lines.At(i), model[i]) << i;
  // Allows less than 8 bytes of bookkeeping a line, here 160000 bytes on top of the text. Storage
  // with a string object for each line would not fit in that.
  EXPECT_LT(lines.MemoryBytes(), lines.Bytes() + lines.Count() * 8);
}

// A half-open range: `first` is visited, `last` is not, and `last` may lie beyond the count.
struct RangeCase {
  const char* name;
  std::size_t first, last;
};

TEST(Lines, ForEachVisitsARange) {
  std::vector<std::string> model;
  const Lines lines = Numbered(5000, model);
  const RangeCase cases[] = {
      {"nothing", 10, 10},        {"one line", 3, 4},           {"across chunks", 100, 4000},
      {"to the end", 4990, 5000}, {"past the end", 4998, 9000}, {"everything", 0, 5000},
  };
  for (const RangeCase& c : cases) {
    std::vector<std::string> seen;
    lines.ForEach(c.first, c.last, [&](std::string_view l) { seen.emplace_back(l); });
    const std::size_t last = std::min<std::size_t>(c.last, model.size());
    EXPECT_EQ(seen, std::vector<std::string>(model.begin() + static_cast<long>(c.first),
                                             model.begin() + static_cast<long>(last)))
        << c.name;
  }
}

TEST(Lines, ALineLongerThanAChunkGetsAChunkOfItsOwn) {
  std::vector<std::string> model;
  Lines lines = Numbered(3000, model);
  const std::string huge(5 * Lines::kChunkBytes, 'h');
  lines.Set(1500, huge);  // in the middle of a full chunk
  model[1500] = huge;
  lines.PushBack(huge);
  model.push_back(huge);
  // A short line straight after the oversized one checks that appending goes on normally behind
  // it.
  lines.PushBack("after");
  model.push_back("after");
  EXPECT_EQ(All(lines), model);
  // Shrinking the line again must give up its five chunks' worth of text and leave the neighbours
  // on both sides as they were. The byte count below then includes only the huge line appended
  // near the end.
  lines.Set(1500, "small again");
  model[1500] = "small again";
  EXPECT_EQ(All(lines), model);
  EXPECT_EQ(lines.Bytes(), BytesOf(model));
}

TEST(Lines, SetAcceptsTextOfItsOwnLines) {
  Lines lines;
  lines.PushBack("abcdef");
  lines.PushBack("xyz");
  // The new text is a view into the very line being rewritten, so Set must not overwrite or free
  // those bytes before it has read them. Bytes 2 to 4 of "abcdef" give "cde".
  lines.Set(0, lines.At(0).substr(2, 3));
  lines.Set(1, lines.At(0));
  // The same hazard for an append: making room for the new line must not invalidate the view it is
  // copied from.
  lines.PushBack(lines.At(1));
  EXPECT_EQ(All(lines), (std::vector<std::string>{"cde", "cde", "cde"}));
}

TEST(Lines, PopBackDropsAnEmptiedChunk) {
  std::vector<std::string> model;
  Lines lines = Numbered(4000, model);
  // The 4000 lines hold 112890 bytes, more than one chunk, and ten lines stay. Taking lines off
  // therefore has to pass back over a chunk boundary.
  for (int i = 0; i < 3990; ++i) {
    lines.PopBack();
    model.pop_back();
  }
  EXPECT_EQ(All(lines), model);
  // An append after the removals must go on from the last line that is left, not from where a
  // dropped chunk ended.
  lines.PushBack("again");
  model.push_back("again");
  EXPECT_EQ(All(lines), model);
}

// Random cuts, joins, rewrites and appends against a vector of strings.
TEST(Lines, RandomCutsAndJoinsMatchAVector) {
  // The fixed seed gives the same run of operations each time, so a failure at step n can be
  // repeated.
  std::mt19937 random(1);
  std::vector<std::string> model;
  Lines lines = Numbered(8000, model);
  for (int n = 0; n < 300; ++n) {
    // The + 1 lets `at` equal the count, which is a valid place to cut but not a valid line, hence
    // the test before Set below. It also keeps the modulus from being zero when the model is
    // empty.
    const std::size_t at = random() % (model.size() + 1);
    switch (random() % 4) {
      case 0: {  // cut at `at` and join again, maybe with new lines between
        Lines tail = lines.SplitOff(at);
        std::vector<std::string> model_tail(model.begin() + static_cast<long>(at), model.end());
        model.resize(at);
        ASSERT_EQ(lines.Count(), model.size());
        ASSERT_EQ(All(tail), model_tail);
        // The bound is drawn anew before each pass, so zero, one or two lines are added: at k = 2
        // no draw from 0 to 2 lets another pass in.
        for (int k = 0; k < static_cast<int>(random() % 3); ++k) {
          lines.PushBack("new");
          model.push_back("new");
        }
        lines.Append(std::move(tail));
        // Append must leave its source empty, so the moved-from tail is still a usable sequence
        // with no lines.
        EXPECT_TRUE(tail.Empty());
        model.insert(model.end(), model_tail.begin(), model_tail.end());
        break;
      }
      case 1:
        if (at < model.size()) {
          const std::string text(random() % 3000, 's');
          lines.Set(at, text);
          model[at] = text;
        }
        break;
      case 2:
        lines.PushBack(std::to_string(n));
        model.push_back(std::to_string(n));
        break;
      default:
        if (!model.empty()) {
          lines.PopBack();
          model.pop_back();
        }
        break;
    }
    ASSERT_EQ(lines.Count(), model.size()) << n;
    ASSERT_EQ(lines.Bytes(), BytesOf(model)) << n;
  }
  EXPECT_EQ(All(lines), model);
}

TEST(Lines, SplitOffAtTheEndsAndClear) {
  std::vector<std::string> model;
  Lines lines = Numbered(100, model);
  // A cut at the count is allowed and takes nothing, while the cut at 0 below takes everything and
  // leaves an empty sequence that can be appended to again.
  EXPECT_TRUE(lines.SplitOff(100).Empty());
  Lines all = lines.SplitOff(0);
  EXPECT_TRUE(lines.Empty());
  EXPECT_EQ(All(all), model);
  lines.Append(std::move(all));
  EXPECT_EQ(All(lines), model);
  lines.Clear();
  EXPECT_EQ(lines.Count(), 0u);
  EXPECT_EQ(lines.Bytes(), 0u);
}

// A line index beyond the sequence, or taking from an empty one, is a
// caller's fault; the store stops there in a build with assertions on
// instead of reading or writing past its chunks.
TEST(LinesDeathTest, AnIndexBeyondTheSequenceStopsAnAssertingBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are off in this build";
#else
  // In this style the death-test child runs the test program afresh up to the statement instead of
  // going on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<std::string> model;
  Lines lines = Numbered(3000, model);
  Lines empty;
  const std::string line = "x";
  // Count() is the first index that is no line, so these calls test the exact edge. In an empty
  // sequence that edge is already index 0.
  EXPECT_DEATH(lines.At(lines.Count()), "a line of the sequence");
  EXPECT_DEATH(lines.Set(lines.Count(), line), "a line of the sequence");
  EXPECT_DEATH(empty.At(0), "a line of the sequence");
  EXPECT_DEATH(empty.PopBack(), "a line to remove");
#endif
}

}  // namespace
}  // namespace brunsvoll
