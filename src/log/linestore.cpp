/*
 * Keeps the log's text as a sequence of blocks that holds at least one block between calls, and
 * records the user's edits for undo. Replace clamps a range, swaps it for new text and pushes a
 * step holding what it took out; Undo and Redo move a step between the two stacks and swap its
 * text back. Appended lines make no step: a Tail notes where they start, so SetAside can cut them
 * off before a swap and PutBack can join them on again afterwards. Push, Pop and Trim keep the
 * byte count of both stacks in step with what they hold.
 */
#include "log/linestore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/utf8_sequence.h"
#include "log/utf8.h"

namespace brunsvoll {
namespace {

// True for text that needs neither repair nor cutting at breaks: ASCII
// without CR or LF, as every listing line is.
bool IsPlainLine(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    // Any byte from 0x80 on is refused, as it may be invalid or begin U+2029; SplitIntoBlocks then
    // looks closer.
    if (b >= 0x80 || b == '\n' || b == '\r') return false;
  }
  return true;
}

// The bytes a line break can start with.
constexpr auto kMayBreak = [] {
  std::array<bool, 256> may{};
  may['\n'] = may['\r'] = may[0xE2] = true;
  return may;
}();

// The first byte from `i` on that can start a line break: eight bytes at a
// time while none of them can.
std::size_t NextBreakCandidate(std::string_view text, std::size_t i) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  // The XOR turns each matching byte into 0, and the subtraction sets the high bit of a zero byte:
  // 0x0A ^ 0x0A is 0x00, minus 1 is 0xFF. A borrow can mark the byte above a zero one too, but
  // only when there is a match, so the yes or no is exact.
  const auto holds = [](std::uint64_t word, std::uint8_t byte) {
    const std::uint64_t x = word ^ (kOnes * byte);
    return ((x - kOnes) & ~x & kHighs) != 0;
  };
  for (std::uint64_t word = 0; i + 8 <= text.size(); i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    if (holds(word, '\n') || holds(word, '\r') || holds(word, 0xE2)) break;
  }
  while (i < text.size() && !kMayBreak[static_cast<std::uint8_t>(text[i])]) ++i;
  return i;
}

}  // namespace

bool IsOneBlock(std::string_view text) {
  // 0xE2 also begins other characters, such as the euro sign (E2 82 AC), so it counts as a break
  // only with the two bytes that make U+2029.
  for (std::size_t i = NextBreakCandidate(text, 0); i < text.size();
       i = NextBreakCandidate(text, i + 1))
    if (text[i] != '\xE2' || text.compare(i, 3, "\xE2\x80\xA9") == 0) return false;
  return IsValidUtf8(text);
}

namespace {

// SplitIntoBlocks for text that is valid UTF-8.
Lines SplitValidText(std::string_view text) {
  Lines blocks;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    i = NextBreakCandidate(text, i);
    if (i == text.size()) break;
    std::size_t brk = 0;  // the length of a line break at i
    if (text[i] == '\n') {
      brk = 1;
    } else if (text[i] == '\r') {
      // "\r\n" must count as one break, or it would leave an empty block between its two bytes.
      brk = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    } else if (text[i] == '\xE2' && text.compare(i, 3, "\xE2\x80\xA9") == 0) {
      brk = 3;  // U+2029, the paragraph separator
    }
    // An 0xE2 that begins another character stays in the block; the scan goes on one byte further.
    if (brk == 0) {
      ++i;
      continue;
    }
    blocks.PushBack(text.substr(start, i - start));
    i += brk;
    start = i;
  }
  // What follows the last break is a block even when empty: "a\n" gives "a" and "", and "" gives
  // one empty block.
  blocks.PushBack(text.substr(start));
  return blocks;
}

}  // namespace

Lines SplitIntoBlocks(std::string_view text) {
  if (const std::optional<std::string> repaired = RepairedUtf8(text))
    return SplitValidText(*repaired);
  return SplitValidText(text);
}

LineStore::LineStore(std::size_t history_bytes) : history_limit_(history_bytes) {
  // Back() reads block Count() - 1, so the store must not be left without a block.
  blocks_.PushBack({});
}

std::size_t LineStore::LineCount() const {
  return blocks_.Count() - (blocks_.Back().empty() ? 1 : 0);
}

void LineStore::AppendLine(std::string_view line) {
  // The history's edits are undone and redone with these lines set aside.
  Tail& top = Top();
  // Only the first append after a state notes the start; later ones extend the same tail. This
  // must precede the PopBack below, because NextAppend looks at the last block.
  if (!top.held) top = NextAppend();
  if (blocks_.Back().empty()) blocks_.PopBack();
  if (IsPlainLine(line)) {
    blocks_.PushBack(line);
  } else {
    blocks_.Append(SplitIntoBlocks(line));
  }
  // The empty block marks the line as ended and is the place the next append takes. Appending "b"
  // to the single block "a" gives "a", "b", "", which is two lines.
  blocks_.PushBack({});
}

void LineStore::Clear() {
  blocks_.Clear();
  blocks_.PushBack({});
  ClearUndo();
}

void LineStore::ClearUndo() {
  std::deque<Step>().swap(undo_);
  std::deque<Step>().swap(redo_);
  base_ = {};
  history_bytes_ = 0;
}

void LineStore::ForEachLine(const std::function<void(std::string_view line)>& visit) const {
  blocks_.ForEach(0, LineCount(), visit);
}

TextPos LineStore::End() const { return {blocks_.Count() - 1, blocks_.Back().size()}; }

TextPos LineStore::Clamp(TextPos pos) const {
  pos.line = std::min(pos.line, blocks_.Count() - 1);
  const std::string_view block = blocks_.At(pos.line);
  pos.column = std::min(pos.column, block.size());
  // Steps back to the start of a character, so that no edit cuts one in half.
  while (pos.column > 0 && pos.column < block.size() && IsUtf8Continuation(block[pos.column]))
    --pos.column;
  return pos;
}

TextPos LineStore::SwapInBlock(TextPos from, TextPos to, std::string_view text, Lines& removed) {
  // Within one block: the block is rewritten in place.
  removed.Clear();
  // The old bytes are copied out first, since Splice ends the validity of views into the block.
  removed.PushBack(blocks_.At(from.line).substr(from.column, to.column - from.column));
  blocks_.Splice(from.line, from.column, to.column, text);
  return {from.line, from.column + text.size()};
}

TextPos LineStore::Swap(TextPos from, TextPos to, Lines&& text, Lines& removed) {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  // The code below takes Count() - 1 and Back() of `text`, so no block is turned into one empty
  // block.
  if (text.Empty()) text.PushBack({});
  removed.Clear();
  if (from.line == to.line && text.Count() == 1) {
    return SwapInBlock(from, to, text.At(0), removed);
  }
  // The part after the range goes first; then the blocks of the range are the last ones and the
  // second cut takes exactly them. With "abc", "def", the range {0,1} to {1,2} and the text "X",
  // "YZ", the store becomes "aX", "YZf", `removed` becomes "bc", "de" and the end is {1,2}.
  Lines tail = blocks_.SplitOff(to.line + 1);
  Lines mid = blocks_.SplitOff(from.line);
  // Both are copies, because the Set calls below change the blocks they come from.
  const std::string prefix(mid.At(0).substr(0, from.column));
  const std::string suffix(mid.Back().substr(to.column));
  // In a single block both columns count from the same start, so it is cut once; cutting the front
  // first would shift `to.column`.
  if (mid.Count() == 1) {
    mid.Set(0, mid.At(0).substr(from.column, to.column - from.column));
  } else {
    mid.Set(0, mid.At(0).substr(from.column));
    mid.Set(mid.Count() - 1, mid.Back().substr(0, to.column));
  }
  const std::size_t last = text.Count() - 1;
  // Worked out before the suffix is joined on, which would lengthen the last block.
  const TextPos end{from.line + last, (last == 0 ? from.column : 0) + text.Back().size()};
  if (last == 0) {
    text.Set(0, prefix + std::string(text.At(0)) + suffix);
  } else {
    text.Set(0, prefix + std::string(text.At(0)));
    text.Set(last, std::string(text.Back()) + suffix);
  }
  blocks_.Append(std::move(text));
  blocks_.Append(std::move(tail));
  removed = std::move(mid);
  return end;
}

TextPos LineStore::Replace(TextPos from, TextPos to, std::string_view text, bool typing) {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  if (from == to && text.empty()) return from;
  Lines removed;
  // A text of one line goes into the block as it is, without a copy of its own.
  const TextPos end = from.line == to.line && IsOneBlock(text)
                          ? SwapInBlock(from, to, text, removed)
                          : Swap(from, to, SplitIntoBlocks(text), removed);
  while (!redo_.empty()) Pop(redo_);
  if (undo_.empty()) base_ = {};
  const bool inserts_only = removed.Count() == 1 && removed.At(0).empty();
  // Typing continues the previous typed step where it ended, as long as
  // neither holds a line break and no line arrived after it.
  if (typing && inserts_only && end.line == from.line && !undo_.empty() && undo_.back().typing &&
      !undo_.back().tail.held && undo_.back().end == from && undo_.back().from.line == from.line) {
    // Only the end moves: "a" typed at {0,0} and "b" at {0,1} become one step ending at {0,2}. The
    // replaced text stays as it was, so the history's byte count does too.
    undo_.back().end = end;
  } else {
    Push(undo_, Step{from, end, std::move(removed), typing, {}, false});
  }
  // A step larger than the whole bound is dropped at once: the edit stands but cannot be undone.
  Trim();
  return end;
}

Lines LineStore::SetAside(const Tail& tail) {
  if (!tail.held) return {};
  Lines lines = blocks_.SplitOff(tail.from);
  // The empty block that the appended lines replaced comes back, so the step's positions meet the
  // text they were made for.
  if (tail.restore || blocks_.Empty()) blocks_.PushBack({});
  // Only the empty last block stood there: nothing was appended.
  if (tail.restore && lines.Count() == 1 && lines.Back().empty()) return {};
  return lines;
}

LineStore::Tail LineStore::PutBack(Lines&& lines) {
  if (lines.Empty()) return {};
  // The start is worked out anew, before the PopBack, since the swap may have changed the number
  // of blocks.
  const Tail tail = NextAppend();
  if (tail.restore) blocks_.PopBack();
  blocks_.Append(std::move(lines));
  return tail;
}

LineStore::Tail LineStore::NextAppend() const {
  const bool reuse = blocks_.Back().empty();
  return {true, blocks_.Count() - (reuse ? 1 : 0), reuse};
}

void LineStore::SwapBack(Step& step) {
  Lines removed;
  // The range the step covers now and its other text trade places, so the same call serves undo
  // and redo. `removed` must be a separate object, because Swap clears it before reading the new
  // text.
  step.end = Swap(step.from, step.end, std::move(step.other), removed);
  step.other = std::move(removed);
  step.typing = false;  // a step taken back and forth joins no typing
}

std::optional<TextPos> LineStore::Undo() {
  if (undo_.empty()) return std::nullopt;
  Step step = Pop(undo_);
  // This comes before the swap because the tail's start is a block index into the text as it is
  // now.
  Lines appended = SetAside(step.tail);
  SwapBack(step);
  const Tail back = PutBack(std::move(appended));
  Tail& below = Top();
  step.below_held = below.held;
  // With the step popped, Top() is the state below. The lines put back now stand after that state,
  // so its own undo must set them aside too; `below_held` lets Redo reverse this.
  if (!below.held) below = back;
  // When nothing was put back, the tail still notes where a later append would start, so Redo can
  // set such lines aside.
  step.tail = back.held ? back : NextAppend();
  const TextPos end = step.end;
  Push(redo_, std::move(step));
  Trim();
  return end;
}

std::optional<TextPos> LineStore::Redo() {
  if (redo_.empty()) return std::nullopt;
  Step step = Pop(redo_);
  Lines appended = SetAside(step.tail);
  // The appended lines pass to the redone step's tail. The step is not pushed yet, so Top() is
  // still the state below.
  if (!step.below_held) Top() = {};
  SwapBack(step);
  step.tail = PutBack(std::move(appended));
  step.below_held = false;
  const TextPos end = step.end;
  Push(undo_, std::move(step));
  Trim();
  return end;
}

// Depends only on `other`, which changes only while a step is off the stacks; Pop therefore
// subtracts what Push added.
std::size_t LineStore::StepBytes(const Step& step) {
  return sizeof(Step) + step.other.MemoryBytes();
}

void LineStore::Push(std::deque<Step>& steps, Step&& step) {
  history_bytes_ += StepBytes(step);
  steps.push_back(std::move(step));
}

LineStore::Step LineStore::Pop(std::deque<Step>& steps) {
  Step step = std::move(steps.back());
  steps.pop_back();
  history_bytes_ -= StepBytes(step);
  return step;
}

void LineStore::Trim() {
  while (history_bytes_ > history_limit_ && !undo_.empty()) {
    // The oldest step goes; the lines after it become the base's when no
    // step is left below the redo stack's.
    history_bytes_ -= StepBytes(undo_.front());
    base_ = undo_.size() == 1 ? undo_.front().tail : Tail{};
    undo_.pop_front();
  }
  // Redo steps go only once no undo step is left. The front one would be redone last, so those
  // behind it still apply in order.
  while (history_bytes_ > history_limit_ && !redo_.empty()) {
    history_bytes_ -= StepBytes(redo_.front());
    redo_.pop_front();
  }
}

void LineStore::ForEachPart(TextPos from, TextPos to,
                            const std::function<void(std::string_view part)>& visit) const {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  if (from.line == to.line) {
    visit(Block(from.line).substr(from.column, to.column - from.column));
    return;
  }
  visit(Block(from.line).substr(from.column));
  blocks_.ForEach(from.line + 1, to.line, visit);
  visit(Block(to.line).substr(0, to.column));
}

std::string LineStore::Text(TextPos from, TextPos to) const {
  std::string text;
  // A flag, not a test for empty `text`: an empty first part must still be followed by its break,
  // as in "" and "a" giving "\na".
  bool first = true;
  ForEachPart(from, to, [&](std::string_view part) {
    if (!first) text += '\n';
    first = false;
    text.append(part);
  });
  return text;
}

}  // namespace brunsvoll
