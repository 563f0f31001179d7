/*
 * Works out what a key press means for the log's view: a cursor move, a deletion, typed text, or a
 * key the text box claims for itself. Two tables pair Qt's standard bindings with small functions
 * that ask RowLayouts for a target; MoveOfKey and DeletionOfKey scan them from the top and take
 * the first match. Plain Backspace and the scrolling with Ctrl are tested after the scan.
 * Positions are a line and a byte column, and a deletion whose two ends are equal covers no text.
 */
#include "ui/logview_keys.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <iterator>

#include "log/utf8.h"

namespace brunsvoll {
namespace {

using K = QKeySequence;

KeyMove To(TextPos pos) { return {.select = false, .scroll = 0, .to = pos, .rows = 0}; }
KeyMove Rows(long rows) { return {.select = false, .scroll = 0, .to = std::nullopt, .rows = rows}; }
// The view and the cursor travel by the same count. The nonzero scroll is also how MoveOfKey tells
// a page key from an arrow key.
KeyMove Page(long rows) {
  return {.select = false, .scroll = rows, .to = std::nullopt, .rows = rows};
}

TextPos LineEnd(const LineStore& store, TextPos pos) {
  return {pos.line, store.Block(pos.line).size()};
}

// A cursor key: its plain and its selecting binding, and where it goes.
struct MoveKey {
  K::StandardKey move, select;
  // A plain function pointer, so the table's lambdas can capture nothing and get what they need as
  // arguments.
  KeyMove (*act)(const RowLayouts& rows, TextPos cursor);
};

const MoveKey kMoveKeys[] = {
    {K::MoveToNextChar, K::SelectNextChar,
     [](const RowLayouts& r, TextPos c) { return To(r.NextCharacter(c)); }},
    {K::MoveToPreviousChar, K::SelectPreviousChar,
     [](const RowLayouts& r, TextPos c) { return To(r.PreviousCharacter(c)); }},
    {K::MoveToNextWord, K::SelectNextWord,
     [](const RowLayouts& r, TextPos c) { return To(r.NextWord(c)); }},
    {K::MoveToPreviousWord, K::SelectPreviousWord,
     [](const RowLayouts& r, TextPos c) { return To(r.PreviousWord(c)); }},
    {K::MoveToNextLine, K::SelectNextLine, [](const RowLayouts&, TextPos) { return Rows(1); }},
    {K::MoveToPreviousLine, K::SelectPreviousLine,
     [](const RowLayouts&, TextPos) { return Rows(-1); }},
    {K::MoveToNextPage, K::SelectNextPage,
     [](const RowLayouts& r, TextPos) { return Page(r.PageRows()); }},
    {K::MoveToPreviousPage, K::SelectPreviousPage,
     [](const RowLayouts& r, TextPos) { return Page(-r.PageRows()); }},
    {K::MoveToStartOfLine, K::SelectStartOfLine,
     [](const RowLayouts& r, TextPos c) { return To(r.RowStart(c)); }},
    {K::MoveToEndOfLine, K::SelectEndOfLine,
     [](const RowLayouts& r, TextPos c) { return To(r.RowEnd(c)); }},
    {K::MoveToStartOfBlock, K::SelectStartOfBlock,
     [](const RowLayouts&, TextPos c) {
       return To({c.line, 0});
     }},
    {K::MoveToEndOfBlock, K::SelectEndOfBlock,
     [](const RowLayouts& r, TextPos c) { return To(LineEnd(r.store(), c)); }},
    {K::MoveToStartOfDocument, K::SelectStartOfDocument,
     [](const RowLayouts&, TextPos) {
       return To({0, 0});
     }},
    {K::MoveToEndOfDocument, K::SelectEndOfDocument,
     [](const RowLayouts& r, TextPos) { return To(r.store().End()); }},
};

// A deleting key and what it takes.
struct DeleteKey {
  K::StandardKey key;
  KeyDeletion (*act)(const RowLayouts& rows, TextPos cursor);
};

// The last value of a result is false for the two line deletions, so these take their range even
// while other text is selected.
const DeleteKey kDeleteKeys[] = {
    {K::Delete,
     [](const RowLayouts& r, TextPos c) {
       // At the end of the text NextCharacter returns `c` itself, which leaves an empty range.
       return KeyDeletion{c, r.NextCharacter(c), true};
     }},
    {K::DeleteStartOfWord,
     [](const RowLayouts& r, TextPos c) {
       return KeyDeletion{r.PreviousWord(c), c, true};
     }},
    {K::DeleteEndOfWord,
     [](const RowLayouts& r, TextPos c) {
       return KeyDeletion{c, r.NextWord(c), true};
     }},
    {K::DeleteEndOfLine,
     [](const RowLayouts& r, TextPos c) {
       const TextPos end = LineEnd(r.store(), c);
       // At the line's end the key takes the line break instead: in a line of 10 bytes, {3, 10}
       // runs to {4, 0}. On the last line nothing follows, and the range is empty.
       return KeyDeletion{c, end == c ? r.NextCharacter(c) : end, false};
     }},
    {K::DeleteCompleteLine,
     [](const RowLayouts& r, TextPos c) {
       // The last line has no break after it, so there the line's text goes and the empty line
       // stays.
       const TextSpan line = r.WholeLine(c.line);
       return KeyDeletion{line.from, line.to, false};
     }},
};

// Backspace takes one character, not a whole cluster, and at a line's start
// the line break.
KeyDeletion Backspace(const RowLayouts& rows, TextPos cursor) {
  if (cursor.column == 0) return {rows.PreviousCharacter(cursor), cursor, true};
  // This steps through the block's bytes, while RowLayouts::PreviousCharacter follows the layout's
  // cursor stops. After an e with a combining accent, the accent goes and the e stays.
  const std::size_t from = PreviousCharacter(rows.store().Block(cursor.line), cursor.column);
  return {{cursor.line, from}, cursor, true};
}

// Text the user types: printable characters and the tab.
bool IsTypedText(const QString& text) {
  // A key without text, such as Shift alone, would pass the loop below unchecked.
  if (text.isEmpty()) return false;
  for (const QChar c : text)
    if (!c.isPrint() && c != QLatin1Char('\t')) return false;
  return true;
}

// The keys that move or edit in a text box, with no modifier but Shift.
bool IsPlainEditingKey(int key) {
  static const int kKeys[] = {Qt::Key_Return, Qt::Key_Enter,     Qt::Key_Delete, Qt::Key_Home,
                              Qt::Key_End,    Qt::Key_Backspace, Qt::Key_Left,   Qt::Key_Right,
                              Qt::Key_Up,     Qt::Key_Down,      Qt::Key_Tab};
  // Qt numbers the keys that stand for a character below Key_Escape and the special keys from
  // there up, so letters and digits need no entry in the list.
  return key < Qt::Key_Escape ||
         std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

}  // namespace

std::optional<KeyMove> MoveOfKey(const QKeyEvent& key, const RowLayouts& rows, TextPos cursor,
                                 TextPos anchor) {
  for (const MoveKey& m : kMoveKeys) {
    const bool select = key.matches(m.select);
    if (!select && !key.matches(m.move)) continue;
    // Without Shift a character move ends a selection at that side of it.
    if (!select && cursor != anchor && m.move == K::MoveToNextChar)
      return To(std::max(cursor, anchor));
    // With {2, 4} to {2, 9} selected, Left goes to {2, 4} and Right to {2, 9}, whichever end the
    // cursor is at.
    if (!select && cursor != anchor && m.move == K::MoveToPreviousChar)
      return To(std::min(cursor, anchor));
    KeyMove move = m.act(rows, cursor);
    move.select = select;
    // Catches a row move that has nowhere to go because the cursor is already in the outermost
    // row. A page move that starts further in keeps its full count, and RowLayouts::Moved stops at
    // the end of the text.
    if (move.rows != 0 &&
        rows.RowOf(cursor) == (move.rows < 0 ? RowLayouts::Row{} : rows.LastRow())) {
      // From the first row up, or the last down, a text box's arrow keys
      // select on to the start or the end of its text; else nothing moves,
      // not even the selection's end.
      if (select && move.scroll == 0) move.to = move.rows < 0 ? TextPos{} : rows.store().End();
      // The move is still returned, since nullopt would mean that this was no cursor key. A page
      // key keeps its scroll here, so the view can still move while the cursor stays.
      move.rows = 0;
    }
    return move;
  }
  // Ctrl+Up and Ctrl+Down scroll one row; the cursor stays.
  if (key.modifiers() == Qt::ControlModifier &&
      (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down))
    return KeyMove{
        .select = false, .scroll = key.key() == Qt::Key_Up ? -1 : 1, .to = std::nullopt, .rows = 0};
  return std::nullopt;
}

std::optional<KeyDeletion> DeletionOfKey(const QKeyEvent& key, const RowLayouts& rows,
                                         TextPos cursor) {
  for (const DeleteKey& d : kDeleteKeys)
    if (key.matches(d.key)) return d.act(rows, cursor);
  // Shift is masked out, so Shift+Backspace deletes like Backspace. With Ctrl or Alt the key
  // counts only if a binding in the table matched it above.
  if (key.key() == Qt::Key_Backspace && !(key.modifiers() & ~Qt::ShiftModifier))
    return Backspace(rows, cursor);
  return std::nullopt;
}

std::optional<QString> TypedText(const QKeyEvent& key) {
  if (!IsTypedText(key.text())) return std::nullopt;
  const Qt::KeyboardModifiers mods = key.modifiers();
  // Shift and the keypad flag are not in this mask, so capitals and keypad digits count as typed.
  if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return key.text();
  // AltGr on some keyboards
  if ((mods & Qt::ControlModifier) && (mods & Qt::AltModifier)) return key.text();
  return std::nullopt;
}

bool IsTextBoxKey(const QKeyEvent& key) {
  const Qt::KeyboardModifiers mods = key.modifiers();
  // The comparisons are exact: Ctrl+Left is not plain, and the standard bindings below decide on
  // it.
  const bool plain =
      mods == Qt::NoModifier || mods == Qt::ShiftModifier || mods == Qt::KeypadModifier;
  if (plain && IsPlainEditingKey(key.key())) return true;
  static const K::StandardKey kKeys[] = {K::Copy,
                                         K::Paste,
                                         K::Cut,
                                         K::Undo,
                                         K::Redo,
                                         K::SelectAll,
                                         K::MoveToNextWord,
                                         K::MoveToPreviousWord,
                                         K::MoveToStartOfDocument,
                                         K::MoveToEndOfDocument,
                                         K::SelectNextWord,
                                         K::SelectPreviousWord,
                                         K::SelectStartOfDocument,
                                         K::SelectEndOfDocument,
                                         K::DeleteStartOfWord,
                                         K::DeleteEndOfWord};
  return std::any_of(std::begin(kKeys), std::end(kKeys),
                     [&](K::StandardKey k) { return key.matches(k); });
}

}  // namespace brunsvoll
