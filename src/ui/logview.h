// The log's view: a multi-line text box over the log's own line store.
//
// It shows the store and edits it as a plain text box does: typing,
// deleting, joining and splitting lines, selecting with mouse and keyboard,
// copy, cut, paste, undo and redo, a context menu with these, long lines
// wrapped at the box's width. Only the lines on screen are laid out, each
// when it is first shown, so a log of millions of lines costs what its text
// costs, and appending, jumping to the end and painting stay as fast in a
// long log as in a short one.
//
// Scrolling is by rows (the wrapped lines on screen): the wheel, the keys
// that move the cursor, Page Up and Page Down, and Ctrl+Up and Ctrl+Down,
// which scroll one row without moving the cursor. The box has no scroll
// bars of its own.
//
// Lines appended at the end (the log's own output) move the cursor to the
// end, dropping a selection, and the view follows, as a text box does when
// its program appends to it. They are not undoable; "clear" empties the box
// and forgets the undo history.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "log/linestore.h"
#include "ui/row_layouts.h"
#include "ui/screen_updates.h"

class QMenu;

namespace brunsvoll {

class LogView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  enum LineWrapMode { NoWrap, WidgetWidth };

  explicit LogView(QWidget* parent = nullptr);
  ~LogView() override;

  const LineStore& store() const { return store_; }

  // The log's output: lines at the end; the cursor goes to the end.
  void appendLines(std::span<const std::string> lines);
  // Removes every line and forgets the undo history.
  void clear();

  // The whole text, replaced (without undo history) or read. Meant for short
  // texts: the start text, tests.
  void setPlainText(const QString& text);
  QString toPlainText() const;

  // What the user does, also reachable from code: each acts as the key or
  // menu item does.
  void insertPlainText(const QString& text);  // at the cursor, over a selection
  void selectAll();
  void copy();
  void cut();
  void paste();
  void undo();
  void redo();

  bool isReadOnly() const { return read_only_; }
  void setReadOnly(bool read_only);
  LineWrapMode lineWrapMode() const { return wrap_mode_; }
  void setLineWrapMode(LineWrapMode mode);

  TextPos cursorPosition() const { return cursor_; }
  // Moves the cursor (keeping the selection's other end when asked) and
  // scrolls it into view.
  void setCursorPosition(TextPos pos, bool keep_anchor = false);
  // The selection's other end: the cursor's place when nothing is selected.
  TextPos anchorPosition() const { return anchor_; }
  bool hasSelection() const { return cursor_ != anchor_; }
  QString selectedText() const;
  // The block shown in the top row.
  std::size_t firstVisibleBlock() const;

  // The context menu's edits, as a plain text box offers them; the caller
  // owns the menu.
  QMenu* createStandardContextMenu();

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void scrollContentsBy(int, int) override {}

 private:
  using Row = RowLayouts::Row;

  // Empties the view's state after the whole text was replaced.
  void Reset();
  // The top row as it is to be shown: the cursor scrolled into view when
  // asked for.
  Row ResolvedTop() const;
  void ResolveTop();  // keeps that top row
  void ScrollRows(long rows);
  TextPos HitTest(QPoint point);  // under the top row to be shown

  bool HandleKey(QKeyEvent* e);
  void MoveTo(TextPos pos, bool keep_anchor);
  void MoveVertically(long rows, bool keep_anchor);
  void Select(TextSpan span);  // and scrolls its end into view

  // Replaces the selection (or inserts at the cursor) by `text`.
  void ReplaceSelection(std::string_view text, bool typing);
  void DeleteRange(TextPos from, TextPos to);
  void AfterChange(std::size_t first_block, bool blocks_shifted);
  void AfterStep(std::optional<TextPos> end);  // of undo and redo
  void CopyTo(int mode) const;
  void ShowCursor();
  // The cursor was shown or hidden: its place is painted again.
  void CursorChanged();

  LineStore store_;
  TextPos cursor_;
  TextPos anchor_;
  qreal preferred_x_ = -1;  // kept while moving up and down
  Row top_;
  bool follow_cursor_ = false;

  bool read_only_ = false;
  LineWrapMode wrap_mode_ = WidgetWidth;
  RowLayouts rows_{store_, *this};
  ScreenUpdates updates_{*viewport()};

  QBasicTimer blink_;
  bool cursor_shown_ = false;
  QBasicTimer autoscroll_;
  QBasicTimer triple_click_;
  QPoint triple_click_point_;
  bool selecting_ = false;
  double wheel_rows_ = 0;
};

}  // namespace brunsvoll
