// The keys of the log's view, as tables: each key with what it does to the
// cursor, the view or the text, worked out from the rows' layouts. The view
// carries the result out; these functions change nothing.
#pragma once

#include <QString>
#include <optional>

#include "log/linestore.h"
#include "ui/row_layouts.h"

class QKeyEvent;

namespace brunsvoll {

// A move of the cursor, a scroll of the view, or both.
struct KeyMove {
  bool select = false;        // the selection's other end stays (Shift)
  long scroll = 0;            // rows the view scrolls first
  std::optional<TextPos> to;  // the cursor goes here, the column aimed at forgotten
  long rows = 0;              // or the cursor goes this many rows, keeping that column
};
// The move of a cursor key at `cursor` (`anchor` the selection's other end),
// or nothing for another key.
std::optional<KeyMove> MoveOfKey(const QKeyEvent& key, const RowLayouts& rows, TextPos cursor,
                                 TextPos anchor);

// A deletion: the text between two positions.
struct KeyDeletion {
  TextPos from, to;
  bool selection_first;  // a selection goes instead, when there is one
};
// The deletion of a deleting key at `cursor`, or nothing for another key.
std::optional<KeyDeletion> DeletionOfKey(const QKeyEvent& key, const RowLayouts& rows,
                                         TextPos cursor);

// The text a key types, or nothing when it types none.
std::optional<QString> TypedText(const QKeyEvent& key);

// True for the keys that belong to an editable text box rather than to the
// window's shortcuts.
bool IsTextBoxKey(const QKeyEvent& key);

}  // namespace brunsvoll
