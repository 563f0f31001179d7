// The log's text: the line store behind the log's view.
//
// The text is a sequence of blocks separated by line breaks; there is always
// at least one block. As a log it is read as lines, each ended by a line
// break, where a trailing break does not start another line: the text "" (one
// empty block) holds no line, "\n" (two empty blocks) one empty line, and
// "a\nb" two lines, the last one not yet ended.
//
// Two kinds of change reach it. The log appends whole lines at the end and
// clears; these are not undoable, and clearing forgets the undo history. The
// user edits anywhere: each edit replaces a range by a text and can be
// undone and redone. An append never changes a character that was there
// before it, and an undo or redo never changes an appended line: the lines
// appended after an edit are set aside while it is undone or redone and put
// back after the text as whole lines. Consecutive typed characters undo as
// one step. The history holds at most a given number of bytes; the oldest
// steps are forgotten to keep it there.
//
// Positions count bytes within a block; the text is UTF-8, and appended text
// with invalid bytes has them replaced by U+FFFD. In appended and inserted
// text, "\r\n", "\r", "\n" and U+2029 are line breaks.
#pragma once

#include <compare>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/lines.h"

namespace brunsvoll {

struct TextPos {
  std::size_t line = 0;    // the block
  std::size_t column = 0;  // bytes into it
  friend auto operator<=>(const TextPos&, const TextPos&) = default;
};

class LineStore {
 public:
  // The undo history's bound when none is given: 64 MiB.
  static constexpr std::size_t kHistoryBytes = std::size_t{64} << 20;

  // No line; an undo history of at most `history_bytes`.
  explicit LineStore(std::size_t history_bytes = kHistoryBytes);

  // The log's lines: the blocks less a last empty one.
  std::size_t LineCount() const;
  // Appends one line; a break in it starts a further line. A last line that
  // is not ended is ended first.
  void AppendLine(std::string_view line);
  // Removes every line and forgets the undo history.
  void Clear();
  // Calls `visit` for every line in order.
  void ForEachLine(const std::function<void(std::string_view line)>& visit) const;

  std::size_t BlockCount() const { return blocks_.Count(); }
  std::string_view Block(std::size_t i) const { return blocks_.At(i); }
  TextPos End() const;
  // `pos` moved to the nearest position that exists.
  TextPos Clamp(TextPos pos) const;

  // The user's edit: the text between `from` and `to` (in either order)
  // becomes `text`. Returns the end of the inserted text. `typing` marks an
  // edit that joins the previous typed one into a single undo step when it
  // continues it.
  TextPos Replace(TextPos from, TextPos to, std::string_view text, bool typing = false);
  // The text between two positions, blocks joined by "\n".
  std::string Text(TextPos from, TextPos to) const;
  // Calls `visit` for the part of each block between two positions; a line
  // break stands between consecutive parts.
  void ForEachPart(TextPos from, TextPos to,
                   const std::function<void(std::string_view part)>& visit) const;

  bool CanUndo() const { return !undo_.empty(); }
  // Forgets the undo history, keeping the text.
  void ClearUndo();
  bool CanRedo() const { return !redo_.empty(); }
  // Undoes the last edit; returns the end of the text put back (where a
  // cursor goes), or nothing when there is nothing to undo.
  std::optional<TextPos> Undo();
  // Redoes the last undone edit; returns the end of the text put back.
  std::optional<TextPos> Redo();

  // The bytes of the blocks' text, without line breaks.
  std::size_t TextBytes() const { return blocks_.Bytes(); }
  // The heap bytes of the text (undo history not included).
  std::size_t MemoryBytes() const { return blocks_.MemoryBytes(); }
  // The bytes the undo history holds, never more than its bound.
  std::size_t HistoryBytes() const { return history_bytes_; }
  std::size_t HistoryLimit() const { return history_limit_; }
  // The steps that can be undone and redone.
  std::size_t UndoSteps() const { return undo_.size(); }
  std::size_t RedoSteps() const { return redo_.size(); }

 private:
  // Lines appended at the end of the text after some state: the blocks from
  // `from` on, where `restore` tells that they took the place of an empty
  // last block, which comes back when they are set aside.
  struct Tail {
    bool held = false;
    std::size_t from = 0;
    bool restore = false;
  };
  struct Step {
    TextPos from;
    TextPos end;  // the end of the edit's text as the store holds it now
    Lines other;  // the text the store does not hold now
    bool typing = false;
    // On the undo stack: the lines appended after the edit's text. On the
    // redo stack: where the lines appended since its undo start, and whether
    // the step below held appended lines of its own.
    Tail tail;
    bool below_held = false;
  };

  // Replaces [from, to) by `text`; returns the end of the new text and moves
  // the replaced text into `removed`.
  TextPos Swap(TextPos from, TextPos to, Lines&& text, Lines& removed);
  // The same within one block, `text` holding no line break.
  TextPos SwapInBlock(TextPos from, TextPos to, std::string_view text, Lines& removed);
  // Undo or redo of `step` with the appended lines set aside: its text and
  // the other swap places.
  void SwapBack(Step& step);
  // Takes the lines of `tail` off the end of the text.
  Lines SetAside(const Tail& tail);
  // Puts `lines` back after the text as whole lines, as an append does: in
  // the place of an empty last block, or after a last line they end.
  Tail PutBack(Lines&& lines);
  // Where lines appended from now on start.
  Tail NextAppend() const;
  // The tail of the state the next undo reaches: the top step's, or the
  // history's base.
  Tail& Top() { return undo_.empty() ? base_ : undo_.back().tail; }
  static std::size_t StepBytes(const Step& step);
  void Push(std::deque<Step>& steps, Step&& step);
  Step Pop(std::deque<Step>& steps);
  // Forgets the oldest steps until the history is within its bound.
  void Trim();

  Lines blocks_;
  std::deque<Step> undo_;
  std::deque<Step> redo_;
  Tail base_;  // the lines appended after the state below every undo step
  std::size_t history_bytes_ = 0;
  std::size_t history_limit_;
};

// `text` cut into blocks at its line breaks: always at least one.
Lines SplitIntoBlocks(std::string_view text);
// True for valid UTF-8 text without a line break: one block as it is.
bool IsOneBlock(std::string_view text);

}  // namespace brunsvoll
