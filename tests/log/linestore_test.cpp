// The log's line store on its own: the log's lines, appends, the user's
// edits (within a line and across lines) with the undo and redo of each, and
// a long run of random edits checked against a plain string.
#include "log/linestore.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace brunsvoll {
namespace {

// The whole text, blocks joined by line breaks.
std::string All(const LineStore& store) { return store.Text({0, 0}, store.End()); }

// A store holding `text` (blocks separated by "\n"): its ended lines
// appended, an unended last block typed.
LineStore StoreOf(std::string_view text) {
  LineStore store;
  std::size_t start = 0;
  // Each pass appends the block before the break and resumes the search just behind it. For
  // "ab\ncd" it appends "ab", sets `start` to 3, finds no more breaks and leaves "cd" to be typed.
  for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', start)) {
    store.AppendLine(text.substr(start, i - start));
    start = i + 1;
  }
  // This is an edit and so leaves a step in the history. A test that counts steps from a fresh
  // store needs a text that ends with a break, as the `before` texts of the edit cases do.
  if (start < text.size()) store.Replace(store.End(), store.End(), text.substr(start));
  return store;
}

// Lines as the log counts them, which differ from blocks: "a\n" has two blocks, "a" and an empty
// one, but only the one line "a".
std::vector<std::string> LinesOf(const LineStore& store) {
  std::vector<std::string> lines;
  store.ForEachLine([&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(LineStore, ANewStoreHoldsNoLineAndOneEmptyBlock) {
  LineStore store;
  EXPECT_EQ(store.LineCount(), 0u);
  // Even an empty text has a block, so {0, 0} is a valid position in a new store and the first
  // edit has somewhere to go.
  EXPECT_EQ(store.BlockCount(), 1u);
  EXPECT_EQ(All(store), "");
  EXPECT_EQ(store.End(), (TextPos{0, 0}));
  EXPECT_FALSE(store.CanUndo());
}

// `text` is the whole text after the appends, with the breaks they added, and `lines` is the same
// content as ForEachLine gives it, without breaks.
struct AppendCase {
  const char* name;
  std::vector<std::string> appended;
  std::string text;
  std::vector<std::string> lines;
};

TEST(LineStore, AppendedLinesEachEndWithABreak) {
  // AppendLine adds its own break after whatever it is given, so "a\n" ends as "a\n\n" with an
  // empty second line. The other kinds of break are stored as a plain "\n". The strings with a NUL
  // state their length, since a string built from a bare literal would stop at the NUL.
  const AppendCase cases[] = {
      {"one empty line", {""}, "\n", {""}},
      {"two lines", {"a", "bc"}, "a\nbc\n", {"a", "bc"}},
      {"an empty line between", {"a", "", "b"}, "a\n\nb\n", {"a", "", "b"}},
      {"a break inside starts another line", {"a\nb"}, "a\nb\n", {"a", "b"}},
      {"a trailing break adds an empty line", {"a\n"}, "a\n\n", {"a", ""}},
      {"CR LF is one break", {"a\r\nb"}, "a\nb\n", {"a", "b"}},
      {"a lone CR is a break", {"a\rb"}, "a\nb\n", {"a", "b"}},
      {"U+2029 is a break", {"a\xE2\x80\xA9z"}, "a\nz\n", {"a", "z"}},
      {"U+2028 stays in its line", {"a\xE2\x80\xA8z"}, "a\xE2\x80\xA8z\n", {"a\xE2\x80\xA8z"}},
      {"an invalid byte becomes U+FFFD", {"a\xFFz"}, "a\xEF\xBF\xBDz\n", {"a\xEF\xBF\xBDz"}},
      {"a NUL is kept",
       {std::string("a\0b", 3)},
       std::string("a\0b\n", 4),
       {std::string("a\0b", 3)}},
  };
  for (const AppendCase& c : cases) {
    LineStore store;
    for (const std::string& line : c.appended) store.AppendLine(line);
    EXPECT_EQ(All(store), c.text) << c.name;
    EXPECT_EQ(LinesOf(store), c.lines) << c.name;
    EXPECT_EQ(store.LineCount(), c.lines.size()) << c.name;
    EXPECT_FALSE(store.CanUndo()) << c.name << ": appends are not undoable";
  }
}

TEST(LineStore, AnAppendEndsALastLineTheUserLeftUnended) {
  LineStore store;
  store.AppendLine("");
  // After one empty line the end is {1, 0}, so the typed text lands in the last block, with no
  // break behind it.
  store.Replace(store.End(), store.End(), "typed");
  EXPECT_EQ(store.LineCount(), 2u) << "an unended last line counts";
  EXPECT_EQ(LinesOf(store), (std::vector<std::string>{"", "typed"}));
  // The append first has to supply the break the typed line lacks. Otherwise the two would run
  // together as "typedappended" and count as one line.
  store.AppendLine("appended");
  EXPECT_EQ(All(store), "\ntyped\nappended\n");
  EXPECT_EQ(store.LineCount(), 3u);
}

TEST(LineStore, ClearLeavesNoLineAndForgetsTheHistory) {
  LineStore store;
  store.AppendLine("a");
  // Appends leave no step, so an edit is needed here to give Clear a history to forget.
  store.Replace({0, 1}, {0, 1}, "b");
  ASSERT_TRUE(store.CanUndo());
  store.Clear();
  EXPECT_EQ(store.LineCount(), 0u);
  EXPECT_EQ(All(store), "");
  EXPECT_FALSE(store.CanUndo());
  // With nothing to undo the call returns no position and changes nothing, so a caller need not
  // ask CanUndo first.
  EXPECT_FALSE(store.Undo().has_value());
  store.AppendLine("c");
  EXPECT_EQ(LinesOf(store), std::vector<std::string>{"c"});
}

// Replacing `from` to `to` in `before` by `text` must give `after` and return `end`, the position
// just behind the inserted text. Columns count bytes, not characters.
struct EditCase {
  const char* name;
  std::string before;
  TextPos from, to;
  std::string text;
  std::string after;
  TextPos end;
};

TEST(LineStore, EditsAndTheUndoAndRedoOfEach) {
  // The returned end follows from the inserted text: "A\nB\nC" at {0, 1} holds two breaks and ends
  // with one byte, so it ends at {2, 1}. In the clamped case {0, 9} becomes {0, 2} and {7, 3}
  // becomes {1, 0}, so the break goes too and "ab!" is left. In the case with a two-byte letter at
  // bytes 1 and 2, column 2 moves back to 1, and the inserted byte ends at column 2.
  const EditCase cases[] = {
      {"type into a line", "abc\n", {0, 1}, {0, 1}, "XY", "aXYbc\n", {0, 3}},
      {"type at the end of the text", "abc\n", {1, 0}, {1, 0}, "d", "abc\nd", {1, 1}},
      {"split a line", "abcd\n", {0, 2}, {0, 2}, "\n", "ab\ncd\n", {1, 0}},
      {"join two lines", "ab\ncd\n", {0, 2}, {1, 0}, "", "abcd\n", {0, 2}},
      {"delete a character", "abc\n", {0, 1}, {0, 2}, "", "ac\n", {0, 1}},
      {"delete the last break", "ab\n", {0, 2}, {1, 0}, "", "ab", {0, 2}},
      {"delete across three lines",
       "one\ntwo\nthree\nfour\n",
       {0, 1},
       {2, 3},
       "",
       "oee\nfour\n",
       {0, 1}},
      {"replace across lines by one line",
       "one\ntwo\nthree\n",
       {0, 2},
       {2, 1},
       "X",
       "onXhree\n",
       {0, 3}},
      {"replace a line by several",
       "one\ntwo\n",
       {0, 1},
       {0, 2},
       "A\nB\nC",
       "oA\nB\nCe\ntwo\n",
       {2, 1}},
      {"replace across lines by several",
       "one\ntwo\nthree\n",
       {0, 3},
       {2, 0},
       "\nX\n",
       "one\nX\nthree\n",
       {2, 0}},
      {"paste with CR LF", "ab\n", {0, 1}, {0, 1}, "1\r\n2\r3", "a1\n2\n3b\n", {2, 1}},
      {"delete everything", "a\nb\nc\n", {0, 0}, {3, 0}, "", "", {0, 0}},
      {"replace everything", "a\nb\n", {0, 0}, {2, 0}, "z", "z", {0, 1}},
      {"positions in either order", "abcd\n", {0, 3}, {0, 1}, "", "ad\n", {0, 1}},
      {"positions beyond the text are clamped", "ab\n", {0, 9}, {7, 3}, "!", "ab!", {0, 3}},
      {"a column inside a character goes to its start",
       "a\xC3\xA9z\n",
       {0, 2},
       {0, 2},
       "_",
       "a_\xC3\xA9z\n",
       {0, 2}},
      {"insert an empty line before the first", "a\n", {0, 0}, {0, 0}, "\n", "\na\n", {1, 0}},
  };
  for (const EditCase& c : cases) {
    LineStore store = StoreOf(c.before);
    // Makes sure the starting text was built as written, so that a failure further down belongs to
    // the edit.
    ASSERT_EQ(All(store), c.before) << c.name;
    const TextPos end = store.Replace(c.from, c.to, c.text);
    EXPECT_EQ(All(store), c.after) << c.name;
    EXPECT_EQ(end, c.end) << c.name;
    // One Replace is one step however many lines it touches: a single Undo must restore the text
    // exactly and leave nothing else to undo, and a single Redo must bring the edit back.
    ASSERT_TRUE(store.Undo().has_value()) << c.name;
    EXPECT_EQ(All(store), c.before) << c.name << ": undone";
    EXPECT_FALSE(store.CanUndo()) << c.name;
    ASSERT_TRUE(store.Redo().has_value()) << c.name;
    EXPECT_EQ(All(store), c.after) << c.name << ": redone";
    EXPECT_FALSE(store.CanRedo()) << c.name;
  }
}

TEST(LineStore, UndoPutsTheCursorAtTheEndOfWhatItPutsBack) {
  LineStore store = StoreOf("one\ntwo\n");
  store.Replace({0, 1}, {1, 2}, "");
  // The undo puts back "ne\ntw", which ends at {1, 2}. The redo takes it away again and so ends
  // where the deletion began.
  EXPECT_EQ(store.Undo(), (TextPos{1, 2}));
  EXPECT_EQ(store.Redo(), (TextPos{0, 1}));
}

TEST(LineStore, ConsecutiveTypedCharactersUndoAsOneStep) {
  LineStore store = StoreOf("ab\n");
  TextPos at{0, 1};
  // The last argument marks the text as typed, which lets it join the step before it. Each
  // character goes in where the one before it ended, and that is the other condition for joining.
  for (const char* c : {"x", "y", "z"}) at = store.Replace(at, at, c, true);
  EXPECT_EQ(All(store), "axyzb\n");
  store.Undo();
  EXPECT_EQ(All(store), "ab\n");
  EXPECT_FALSE(store.CanUndo());
  store.Redo();
  EXPECT_EQ(All(store), "axyzb\n");
}

TEST(LineStore, TypingElsewhereABreakOrAnotherEditStartsANewStep) {
  LineStore store = StoreOf("ab\n");
  TextPos at = store.Replace({0, 0}, {0, 0}, "1", true);
  at = store.Replace(at, at, "2", true);
  // The step before ended at {0, 2}, so typing at {0, 4} cannot join it although it is marked as
  // typed.
  store.Replace({0, 4}, {0, 4}, "3", true);        // elsewhere
  at = store.Replace({0, 5}, {0, 5}, "\n", true);  // a break
  at = store.Replace(at, at, "4", true);           // after the break
  store.Replace({0, 0}, {0, 1}, "", false);        // a deletion
  ASSERT_EQ(All(store), "2ab3\n4\n");
  // Six edits make five steps, because only "1" and "2" join. The list runs from the newest step
  // to the oldest, so the deletion comes back first and the last undo removes "12" at once.
  const std::vector<std::string> undone = {"12ab3\n4\n", "12ab3\n\n", "12ab3\n", "12ab\n", "ab\n"};
  for (const std::string& text : undone) {
    ASSERT_TRUE(store.Undo().has_value());
    EXPECT_EQ(All(store), text);
  }
  EXPECT_FALSE(store.CanUndo());
}

TEST(LineStore, ANewEditDropsWhatCouldBeRedone) {
  LineStore store = StoreOf("ab\n");
  store.Replace({0, 0}, {0, 0}, "x");
  store.Undo();
  ASSERT_TRUE(store.CanRedo());
  // The undone "x" was recorded against a text this edit changes, so redoing it afterwards could
  // put it in the wrong place. The edit therefore has to drop it.
  store.Replace({0, 2}, {0, 2}, "y");
  EXPECT_FALSE(store.CanRedo());
  EXPECT_FALSE(store.Redo().has_value());
  EXPECT_EQ(All(store), "aby\n");
}

TEST(LineStore, UndoAndRedoStayExactAcrossAppends) {
  LineStore store = StoreOf("one\ntwo\n");
  store.Replace({0, 1}, {1, 1}, "X\nY");   // "oX\nYwo\n"
  // The text now has the blocks "oX", "Ywo" and an empty one, so {2, 0} is its end. The append
  // that follows has to put a break behind "typed".
  store.Replace({2, 0}, {2, 0}, "typed");  // an unended last line
  store.AppendLine("appended");
  EXPECT_EQ(All(store), "oX\nYwo\ntyped\nappended\n");
  // The appended line stays a whole line after what each undo puts back:
  // with "typed" gone, in the place of the empty last line.
  store.Undo();
  EXPECT_EQ(All(store), "oX\nYwo\nappended\n");
  store.Undo();
  EXPECT_EQ(All(store), "one\ntwo\nappended\n");
  // Unlike an edit, an append keeps the undone steps redoable. Both redos must then bring their
  // text back in front of the two appended lines, with "typed" on a line of its own again.
  store.AppendLine("more");
  store.Redo();
  store.Redo();
  EXPECT_EQ(All(store), "oX\nYwo\ntyped\nappended\nmore\n");
}

// A bounded history forgets its oldest steps and keeps the newest undoable:
// each Backspace is a step of a few hundred bytes, and a deleted line of a
// MiB a step of a MiB.
TEST(LineStore, TheUndoHistoryStaysWithinItsBound) {
  // The constructor's argument is the bound on the history in bytes.
  LineStore store(4096);
  store.Replace({0, 0}, {0, 0}, std::string(2000, 'x'));
  // Drops the step of the insertion but keeps the text, so that the steps counted below are
  // deletions only.
  store.ClearUndo();
  // Deletes one byte at a time from the end, as Backspace does. The edits are not marked as typed,
  // so each stays a step of its own. `at` stops at 1, which keeps at - 1 from wrapping.
  for (std::size_t at = 2000; at > 0; --at) store.Replace({0, at - 1}, {0, at}, "");
  EXPECT_EQ(All(store), "");
  EXPECT_LE(store.HistoryBytes(), 4096u);
  const std::size_t kept = store.UndoSteps();
  EXPECT_GT(kept, 3u);
  EXPECT_LT(kept, 2000u) << "the oldest forgotten";
  while (store.Undo()) EXPECT_LE(store.HistoryBytes(), 4096u);
  // Each undone step gives back one character, so the length of the text must equal the number of
  // steps that were kept.
  EXPECT_EQ(All(store), std::string(kept, 'x')) << "the newest steps undone";

  LineStore big;  // the default bound
  const std::string mib(std::size_t{1} << 20, 'y');
  // Each round inserts a MiB and deletes it again, which makes 200 steps in all and leaves the
  // text empty for the next round.
  for (int i = 0; i < 100; ++i) {
    const TextPos start = big.End();
    big.Replace(start, start, mib);
    big.Replace(start, big.End(), "");
  }
  EXPECT_LE(big.HistoryBytes(), LineStore::kHistoryBytes);
  // The lower limit checks that trimming drops only about what the bound requires and does not
  // throw away most of the history at once.
  EXPECT_GT(big.HistoryBytes(), LineStore::kHistoryBytes / 2);
  EXPECT_LT(big.UndoSteps(), 200u);
  // The newest step is a deletion, so undoing it must bring back exactly one MiB into an otherwise
  // empty text.
  ASSERT_TRUE(big.Undo());
  EXPECT_EQ(big.Text({0, 0}, big.End()), mib) << "the last deletion undone";
}

TEST(LineStore, TextAndPartsBetweenPositions) {
  const LineStore store = StoreOf("one\ntwo\nthree\n");
  EXPECT_EQ(store.Text({0, 1}, {0, 3}), "ne");
  EXPECT_EQ(store.Text({0, 1}, {2, 2}), "ne\ntwo\nth");
  EXPECT_EQ(store.Text({2, 2}, {0, 1}), "ne\ntwo\nth") << "either order";
  EXPECT_EQ(store.Text({0, 0}, store.End()), "one\ntwo\nthree\n");
  std::vector<std::string> parts;
  store.ForEachPart({1, 1}, {3, 0}, [&](std::string_view p) { parts.emplace_back(p); });
  // There is one part for each block touched, without its break. The block of the end position
  // counts even at column 0, which gives the empty last part, so joining the parts with breaks
  // rebuilds the text.
  EXPECT_EQ(parts, (std::vector<std::string>{"wo", "three", ""}));
}

// Random edits over a text of many chunks, each compared with the same edit
// on a plain string, then every step undone and redone.
TEST(LineStore, RandomEditsAcrossChunksMatchAPlainText) {
  std::mt19937 random(14);
  std::string model;
  LineStore store;
  for (int i = 0; i < 6000; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(i % 37, '.');
    store.AppendLine(line);
    model += line + '\n';
  }
  // The edits are meant to cross chunk boundaries, and a text that fitted in a chunk or two would
  // hardly test that.
  ASSERT_GT(store.TextBytes(), 3 * Lines::kChunkBytes);
  // Steps over p.line breaks in the model and adds the column. The position must exist in the
  // model: a search that found no break would return npos, and adding 1 would wrap it to 0.
  auto offset = [&](TextPos p) {  // the model's offset of a valid position
    std::size_t line_start = 0;
    for (std::size_t l = 0; l < p.line; ++l) line_start = model.find('\n', line_start) + 1;
    return line_start + p.column;
  };
  // The column may equal the block's size, the place behind its last byte. The texts used here are
  // ASCII, so no byte column falls inside a character and the store has no reason to move it.
  auto random_pos = [&] {
    TextPos p;
    p.line = random() % store.BlockCount();
    p.column = random() % (store.Block(p.line).size() + 1);
    return p;
  };
  // history[0] is the text before the first edit and history[k] the text after k edits. The undo
  // and redo loops rely on each Replace making exactly one step.
  std::vector<std::string> history{model};
  for (int n = 0; n < 400; ++n) {
    TextPos a = random_pos(), b = random_pos();
    // Three times in four the range is short: up to four bytes within a line, or, in a third of
    // those, on to the start of the line three further down. Otherwise the two positions are
    // unrelated and may span thousands of lines.
    if (random() % 4 != 0) {  // mostly short ranges, as a user selects
      b = a;
      b.column = std::min(store.Block(a.line).size(), a.column + random() % 5);
      if (random() % 3 == 0 && a.line + 3 < store.BlockCount()) b = {a.line + 3, 0};
    }
    // Replace takes positions in either order, but the model needs them sorted: with oa above ob
    // the length ob - oa would wrap.
    if (b < a) std::swap(a, b);
    static const char* const kTexts[] = {"", "x", "\n", "ab\ncd", "\n\n\n", "long text"};
    std::string text = kTexts[random() % 6];
    // About one edit in fifty inserts a 40000-byte line, far longer than the others, so that
    // chunks have to be split and rejoined around it.
    if (random() % 50 == 0) text = std::string(40000, 'L') + "\n" + std::string(100, 'M');
    if (a == b && text.empty()) continue;  // no edit at all, so no step
    // Both offsets are worked out before either text changes, since afterwards the positions may
    // no longer exist.
    const std::size_t oa = offset(a), ob = offset(b);
    store.Replace(a, b, text);
    model.replace(oa, ob - oa, text);
    history.push_back(model);
    ASSERT_EQ(All(store), model) << "edit " << n;
  }
  for (std::size_t k = history.size() - 1; k > 0; --k) {
    ASSERT_TRUE(store.Undo().has_value());
    ASSERT_EQ(All(store), history[k - 1]) << "undo to " << k - 1;
  }
  EXPECT_FALSE(store.CanUndo());
  for (std::size_t k = 1; k < history.size(); ++k) {
    ASSERT_TRUE(store.Redo().has_value());
    ASSERT_EQ(All(store), history[k]) << "redo to " << k;
  }
}

TEST(LineStore, SelectingEverythingAndDeletingItInAMillionLinesUndoes) {
  LineStore store;
  for (int i = 0; i < 1000000; ++i) store.AppendLine("0123456789ABCDEFGHIJKLM");
  // The deletion of the whole text is a single step, and the undo below can work only if the
  // history still holds all of it.
  const TextPos end = store.Replace({0, 0}, store.End(), "");
  EXPECT_EQ(end, (TextPos{0, 0}));
  EXPECT_EQ(store.LineCount(), 0u);
  store.Undo();
  EXPECT_EQ(store.LineCount(), 1000000u);
  EXPECT_EQ(store.Block(999999), "0123456789ABCDEFGHIJKLM");
  // Each line has 23 bytes, so a million make 23000000: TextBytes counts the text without its
  // breaks.
  EXPECT_EQ(store.TextBytes(), 23000000u);
}

}  // namespace
}  // namespace brunsvoll
