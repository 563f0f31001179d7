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
#include <QTextCharFormat>
#include <QTextOption>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "log/linestore.h"

class QTextLayout;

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
  bool hasSelection() const { return cursor_ != anchor_; }
  QString selectedText() const;
  // The block shown in the top row.
  std::size_t firstVisibleBlock();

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
  // A row on screen: a wrapped line of a block.
  struct Row {
    std::size_t block = 0;
    int line = 0;
    friend auto operator<=>(const Row&, const Row&) = default;
  };

  QTextLayout* Layout(std::size_t block);
  void Forget(std::size_t from_block);  // layouts of blocks from here on
  void ForgetAll();
  void TrimLayouts();
  qreal RowHeight(Row row);
  bool NextRow(Row& row);
  bool PreviousRow(Row& row);
  Row LastRow();
  Row RowOf(TextPos pos);
  // The highest top row that still shows `row` whole at the bottom.
  Row TopShowingAtBottom(Row row);
  void ClampTop();
  void ResolveTop();  // scrolls the cursor into view when asked to
  void ScrollRows(long rows);
  int PageRows() const;

  TextPos HitTest(QPoint point);
  int Utf16(TextPos pos) const;
  TextPos FromUtf16(std::size_t block, int column) const;
  bool RowTop(Row row, qreal& y);  // the row's top on screen, when shown

  bool HandleMove(QKeyEvent* e);
  bool HandleEdit(QKeyEvent* e);
  void MoveTo(TextPos pos, bool keep_anchor);
  void MoveVertically(long rows, bool keep_anchor);
  TextPos NextCharacter(TextPos pos);
  TextPos PreviousCharacter(TextPos pos);
  TextPos NextWord(TextPos pos);
  TextPos PreviousWord(TextPos pos);
  TextPos RowStart(TextPos pos);
  TextPos RowEnd(TextPos pos);
  void SelectWordAt(TextPos pos);

  // Replaces the selection (or inserts at the cursor) by `text`.
  void ReplaceSelection(std::string_view text, bool typing);
  void DeleteRange(TextPos from, TextPos to);
  void AfterChange(std::size_t first_block, bool blocks_shifted);
  void CopyTo(int mode) const;
  void ShowCursor();

  LineStore store_;
  TextPos cursor_;
  TextPos anchor_;
  qreal preferred_x_ = -1;  // kept while moving up and down
  Row top_;
  bool follow_cursor_ = false;

  bool read_only_ = false;
  LineWrapMode wrap_mode_ = WidgetWidth;
  int laid_out_width_ = -1;
  QTextOption text_option_;
  QTextCharFormat selection_format_;
  std::unordered_map<std::size_t, std::unique_ptr<QTextLayout>> layouts_;

  QBasicTimer blink_;
  bool cursor_shown_ = false;
  QBasicTimer autoscroll_;
  QBasicTimer triple_click_;
  QPoint triple_click_point_;
  bool selecting_ = false;
  double wheel_rows_ = 0;
};

}  // namespace brunsvoll
