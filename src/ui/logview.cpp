/*
 * Shows the text in store_ and turns keys, mouse, input method and clipboard into moves of a
 * cursor and an anchor, or into edits. Typed, pasted and deleted text goes through
 * ReplaceSelection, undo and redo step the store directly, and both ways end in AfterChange, which
 * drops outdated row layouts and asks for a repaint. Scrolling to the cursor is put off:
 * follow_cursor_ only notes the wish, and the top row is settled when painting, hit testing or
 * scrolling needs it.
 */
#include "ui/logview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "ui/logview_keys.h"
#include "ui/logview_menu.h"
#include "ui/utf8_text.h"

namespace brunsvoll {
namespace {

constexpr int kMargin = RowLayouts::kMargin;
constexpr int kAutoscrollMs = 50;

// `point` moved onto the nearest pixel of `area`.
QPoint Inside(QPoint point, const QRect& area) {
  // In an area 200 wide, x = 230 becomes 199 and x = -5 becomes 0. The inner max keeps the upper
  // bound from falling below 0 when the area is empty, which std::clamp does not allow.
  return QPoint(std::clamp(point.x(), 0, std::max(0, area.width() - 1)),
                std::clamp(point.y(), 0, std::max(0, area.height() - 1)));
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setInputMethodHints(Qt::ImhMultiLine);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
}

LogView::~LogView() = default;

// ---- the log's side ----

void LogView::appendLines(std::span<const std::string> lines) {
  if (lines.empty()) return;
  const std::size_t last = store_.BlockCount() - 1;  // the one block that changes
  // Only the end changes on screen, unless a selection or a cursor elsewhere
  // disappears.
  const bool end_only = !hasSelection() && cursor_ == store_.End();
  for (const std::string& line : lines) store_.AppendLine(line);
  // Earlier blocks keep their layouts, since appending does not change them.
  rows_.Forget(last);
  rows_.Trim(top_);
  cursor_ = anchor_ = store_.End();
  preferred_x_ = -1;
  follow_cursor_ = true;
  if (end_only && updates_.Shown())
    updates_.Appended(rows_, ResolvedTop(), last);
  else
    updates_.All();
}

void LogView::clear() {
  store_.Clear();
  Reset();
}

void LogView::setPlainText(const QString& text) {
  store_.Clear();
  store_.Replace({0, 0}, {0, 0}, TextToUtf8(text));
  // The text came in by the same call as the user's edits, so the history is dropped here to keep
  // undo from taking it out again.
  store_.ClearUndo();
  Reset();
}

void LogView::Reset() {
  rows_.ForgetAll();
  // The old positions may lie in lines that are gone.
  cursor_ = anchor_ = {};
  top_ = {};
  preferred_x_ = -1;
  follow_cursor_ = false;
  updates_.All();
}

QString LogView::toPlainText() const { return Utf8ToText(store_.Text({0, 0}, store_.End())); }

// ---- the rows on screen ----

LogView::Row LogView::ResolvedTop() const {
  // Works out the row without storing it, so that const queries can use it before the next paint.
  // The clamp covers a text that has become shorter since top_ was set.
  const Row top = follow_cursor_ ? rows_.Showing(top_, rows_.RowOf(cursor_)) : top_;
  return rows_.Clamped(top);
}

void LogView::ResolveTop() {
  top_ = ResolvedTop();
  // With the wish left standing, the next scroll would be pulled straight back to the cursor.
  follow_cursor_ = false;
}

void LogView::ScrollRows(long rows) {
  // Settles a pending move to the cursor first, so that the rows are counted from the view the
  // user is about to see.
  ResolveTop();
  top_ = rows_.Scrolled(top_, rows);
  updates_.All();
}

std::size_t LogView::firstVisibleBlock() const { return ResolvedTop().block; }

// ---- painting ----

void LogView::paintEvent(QPaintEvent* e) {
  // Must come first: the trimming and drawing below start from the settled top row.
  ResolveTop();
  rows_.Trim(top_);
  updates_.Painted(top_);
  QPainter painter(viewport());
  const QRect text_area = viewport()->rect().adjusted(0, kMargin, 0, 0);
  painter.setClipRect(text_area);
  painter.setPen(palette().color(QPalette::Text));
  const bool cursor_drawn = cursor_shown_ && hasFocus() && !read_only_;
  // Only the rows in the part to be painted are drawn.
  rows_.Draw(painter, top_, {std::min(cursor_, anchor_), std::max(cursor_, anchor_)},
             cursor_drawn ? std::optional(cursor_) : std::nullopt, palette(),
             (e->region() & text_area).boundingRect());
}

void LogView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);  // the layouts follow the new width when next asked for
  updates_.All();
}

void LogView::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  // The layouts were measured in the old font.
  if (e->type() == QEvent::FontChange) rows_.ForgetAll();
  updates_.All();  // in the new font or colours
}

// ---- cursor movement ----

void LogView::ShowCursor() {
  cursor_shown_ = true;
  const int flash = QApplication::cursorFlashTime();
  // The flash time is a full on and off cycle, so the timer runs at half of it: 1000 ms toggles
  // every 500. At 0 or less the cursor stays on without blinking.
  if (flash > 0 && hasFocus())
    blink_.start(flash / 2, this);
  else
    blink_.stop();
}

// Leaves preferred_x_ to the callers, because vertical moves keep it and the others reset it.
void LogView::MoveTo(TextPos pos, bool keep_anchor) {
  cursor_ = store_.Clamp(pos);
  if (!keep_anchor) anchor_ = cursor_;
  follow_cursor_ = true;
  ShowCursor();
  updates_.All();
}

void LogView::setCursorPosition(TextPos pos, bool keep_anchor) {
  preferred_x_ = -1;
  MoveTo(pos, keep_anchor);
}

void LogView::MoveVertically(long rows, bool keep_anchor) {
  const qreal x = preferred_x_ >= 0 ? preferred_x_ : rows_.XOf(cursor_);
  MoveTo(rows_.RowsAway(cursor_, rows, x), keep_anchor);
  preferred_x_ = x;
}

void LogView::Select(TextSpan span) {
  anchor_ = span.from;
  cursor_ = span.to;
  follow_cursor_ = true;
  updates_.All();
}

void LogView::selectAll() {
  anchor_ = {0, 0};
  // Does not ask for the cursor to be followed, so selecting everything does not itself scroll to
  // the end.
  cursor_ = store_.End();
  preferred_x_ = -1;  // a move up or down starts from the end's column
  updates_.All();
}

QString LogView::selectedText() const {
  if (!hasSelection()) return {};
  // The cursor lies before the anchor when the selection was made backwards.
  return Utf8ToText(store_.Text(std::min(cursor_, anchor_), std::max(cursor_, anchor_)));
}

// ---- editing ----

void LogView::AfterChange(std::size_t first_block, bool blocks_shifted) {
  // A letter typed in block 7 outdates that block alone; a line break there also renumbers the
  // blocks after it, so the layouts from 7 on go.
  if (blocks_shifted)
    rows_.Forget(first_block);
  else
    rows_.ForgetBlock(first_block);
  preferred_x_ = -1;
  follow_cursor_ = true;
  ShowCursor();
  updates_.All();
}

void LogView::ReplaceSelection(std::string_view text, bool typing) {
  const TextPos from = std::min(cursor_, anchor_), to = std::max(cursor_, anchor_);
  const std::size_t blocks = store_.BlockCount();
  const TextPos end = store_.Replace(from, to, text, typing);
  cursor_ = anchor_ = end;
  AfterChange(from.line, from.line != to.line || store_.BlockCount() != blocks);
}

void LogView::DeleteRange(TextPos from, TextPos to) {
  // Makes the range the selection, so that deleting takes the same path as any other edit.
  cursor_ = from;
  anchor_ = to;
  ReplaceSelection({}, false);
}

bool LogView::HandleKey(QKeyEvent* e) {
  // Moves are tried first, then commands, deletions and typed text. Moves, select all and copy
  // stay available in a read-only box; false tells the caller that the key was not used.
  if (const std::optional<KeyMove> move = MoveOfKey(*e, rows_, cursor_, anchor_)) {
    if (move->scroll != 0) ScrollRows(move->scroll);
    if (move->to) {
      preferred_x_ = -1;  // only vertical moves keep the column aimed for
      MoveTo(*move->to, move->select);
    } else if (move->rows != 0) {
      MoveVertically(move->rows, move->select);
    }
    return true;
  }
  struct Command {
    QKeySequence::StandardKey key;
    bool edits;  // not in a read-only box
    void (*act)(LogView& view);
  };
  static const Command kCommands[] = {
      {QKeySequence::SelectAll, false, [](LogView& v) { v.selectAll(); }},
      {QKeySequence::Copy, false, [](LogView& v) { v.copy(); }},
      {QKeySequence::Cut, true, [](LogView& v) { v.cut(); }},
      {QKeySequence::Paste, true, [](LogView& v) { v.paste(); }},
      {QKeySequence::Undo, true, [](LogView& v) { v.undo(); }},
      {QKeySequence::Redo, true, [](LogView& v) { v.redo(); }},
      {QKeySequence::InsertParagraphSeparator, true,
       [](LogView& v) { v.ReplaceSelection("\n", false); }},
      {QKeySequence::InsertLineSeparator, true,
       [](LogView& v) { v.ReplaceSelection("\n", false); }},
  };
  for (const Command& c : kCommands) {
    if (!e->matches(c.key) || (c.edits && read_only_)) continue;
    c.act(*this);
    return true;
  }
  if (read_only_) return false;
  if (const std::optional<KeyDeletion> deletion = DeletionOfKey(*e, rows_, cursor_)) {
    if (deletion->selection_first && hasSelection())
      ReplaceSelection({}, false);
    else
      DeleteRange(deletion->from, deletion->to);
    return true;
  }
  if (const std::optional<QString> text = TypedText(*e)) {
    ReplaceSelection(TextToUtf8(*text), true);
    return true;
  }
  return false;
}

void LogView::insertPlainText(const QString& text) {
  if (read_only_) return;
  ReplaceSelection(TextToUtf8(text), false);
}

void LogView::CopyTo(int mode) const {
  // Without a selection the clipboard keeps what it holds.
  if (hasSelection())
    QGuiApplication::clipboard()->setText(selectedText(), static_cast<QClipboard::Mode>(mode));
}

void LogView::copy() { CopyTo(QClipboard::Clipboard); }

void LogView::cut() {
  if (read_only_ || !hasSelection()) return;
  // Before the replacement, which drops the selection.
  copy();
  ReplaceSelection({}, false);
}

void LogView::paste() {
  if (read_only_) return;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime || !mime->hasText()) return;
  // Held in a variable because the view passed on the next line points into its bytes.
  const QByteArray text = mime->text().toUtf8();
  ReplaceSelection({text.constData(), static_cast<std::size_t>(text.size())}, false);
}

void LogView::undo() {
  if (!read_only_) AfterStep(store_.Undo());
}

void LogView::redo() {
  if (!read_only_) AfterStep(store_.Redo());
}

void LogView::AfterStep(std::optional<TextPos> end) {
  if (!end) return;
  cursor_ = anchor_ = *end;
  // A step reports only where it ended, not the first block it changed, so every layout is
  // dropped.
  AfterChange(0, true);
}

void LogView::setReadOnly(bool read_only) {
  read_only_ = read_only;
  setAttribute(Qt::WA_InputMethodEnabled, !read_only);
  updates_.All();
}

void LogView::setLineWrapMode(LineWrapMode mode) {
  if (mode == wrap_mode_) return;
  wrap_mode_ = mode;
  rows_.SetWrapped(mode == WidgetWidth);
  updates_.All();
}

// ---- events ----

bool LogView::event(QEvent* e) {
  // Editing keys belong to the box, not to the window's shortcuts.
  if (e->type() == QEvent::ShortcutOverride && IsTextBoxKey(*static_cast<QKeyEvent*>(e))) {
    // Accepting the override makes Qt send the key as an ordinary key press instead of triggering
    // a shortcut.
    e->accept();
    return true;
  }
  return QAbstractScrollArea::event(e);
}

void LogView::keyPressEvent(QKeyEvent* e) {
  // Several keys may arrive between two paints, so layouts are trimmed here as well.
  rows_.Trim(top_);
  if (HandleKey(e)) {
    e->accept();
    return;
  }
  e->ignore();
}

void LogView::inputMethodEvent(QInputMethodEvent* e) {
  // Only committed text enters the store; a composition still in progress leaves it unchanged.
  if (!read_only_ && !e->commitString().isEmpty())
    ReplaceSelection(TextToUtf8(e->commitString()), true);
  e->accept();
}

QVariant LogView::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return !read_only_;
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return rows_.Utf16(cursor_);
    case Qt::ImAnchorPosition:  // in the surrounding text, the cursor's piece
      // An anchor in another piece has no offset in the text reported, so the cursor's own is
      // given, which reads as no selection.
      return rows_.Utf16(rows_.SamePiece(anchor_, cursor_) ? anchor_ : cursor_);
    case Qt::ImSurroundingText:
      return rows_.PieceText(cursor_);
    case Qt::ImCurrentSelection:
      return anchor_.line == cursor_.line ? selectedText() : QString();
    case Qt::ImHints:
      return static_cast<int>(inputMethodHints());
    case Qt::ImCursorRectangle: {
      const std::optional<QRectF> rect = rows_.CursorRect(ResolvedTop(), cursor_);
      // Moves the rectangle from the viewport's coordinates to the widget's.
      return rect ? rect->toRect().translated(viewport()->pos()) : QRect();
    }
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

TextPos LogView::HitTest(QPoint point) {
  // The point is matched against the rows as they will be shown, even if a scroll to the cursor
  // was still pending.
  ResolveTop();
  return rows_.HitTest(top_, point);
}

void LogView::mousePressEvent(QMouseEvent* e) {
  const TextPos hit = HitTest(e->position().toPoint());
  if (e->button() == Qt::LeftButton) {
    preferred_x_ = -1;
    if (triple_click_.isActive() &&
        (e->position().toPoint() - triple_click_point_).manhattanLength() <
            QApplication::startDragDistance()) {
      // A third click selects the whole line, its break included.
      triple_click_.stop();
      Select(rows_.WholeLine(hit.line));
    } else {
      // Shift keeps the anchor, so the click extends the selection.
      MoveTo(hit, e->modifiers() & Qt::ShiftModifier);
    }
    selecting_ = true;
    e->accept();
    return;
  }
  if (e->button() == Qt::MiddleButton && !read_only_ &&
      QGuiApplication::clipboard()->supportsSelection()) {
    // Drops the old selection first, so the text is inserted at the pointer and replaces nothing.
    MoveTo(hit, false);
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
    if (!text.isEmpty()) ReplaceSelection(TextToUtf8(text), false);
    e->accept();
    return;
  }
  e->ignore();
}

void LogView::mouseMoveEvent(QMouseEvent* e) {
  if (!selecting_ || !(e->buttons() & Qt::LeftButton)) return;
  const QPoint point = e->position().toPoint();
  const QRect area = viewport()->rect();
  if (area.contains(point))
    autoscroll_.stop();
  else if (!autoscroll_.isActive())
    autoscroll_.start(kAutoscrollMs, this);
  // Outside the box the nearest pixel inside counts. The timer started above keeps scrolling while
  // the pointer rests there and sends no moves.
  MoveTo(HitTest(Inside(point, area)), true);
}

void LogView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  selecting_ = false;
  autoscroll_.stop();
  // Also reached by the release after a double click, so a selected word is offered too.
  if (QGuiApplication::clipboard()->supportsSelection()) CopyTo(QClipboard::Selection);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  Select(rows_.WordAt(HitTest(e->position().toPoint())));
  triple_click_point_ = e->position().toPoint();
  triple_click_.start(QApplication::doubleClickInterval(), this);
  // Moving the mouse after a double click must not change the word selected.
  selecting_ = false;
  e->accept();
}

void LogView::wheelEvent(QWheelEvent* e) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
    e->ignore();
    return;
  }
  wheel_rows_ -= e->angleDelta().y() * QApplication::wheelScrollLines() / 120.0;
  const auto rows = static_cast<long>(wheel_rows_);
  // Keeps the fraction for the next event. At 3 lines a notch of 120, a step of 30 adds -0.75 and
  // scrolls nothing; a second makes -1.5, which scrolls one row up and leaves -0.5.
  wheel_rows_ -= static_cast<double>(rows);
  if (rows != 0) ScrollRows(rows);
  e->accept();
}

void LogView::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  ShowCursor();
  CursorChanged();
}

void LogView::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  blink_.stop();
  cursor_shown_ = false;
  CursorChanged();
}

void LogView::CursorChanged() {
  // With a selection the whole view is painted again, otherwise just the cursor's place.
  if (hasSelection())
    updates_.All();
  else
    updates_.Area(rows_.CursorRect(ResolvedTop(), cursor_));
}

void LogView::timerEvent(QTimerEvent* e) {
  if (e->timerId() == blink_.timerId()) {
    cursor_shown_ = !cursor_shown_;
    updates_.Area(rows_.CursorRect(ResolvedTop(), cursor_));
  } else if (e->timerId() == autoscroll_.timerId()) {
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    const QRect area = viewport()->rect();
    if (point.y() < 0)
      ScrollRows(-1);
    else if (point.y() >= area.height())
      ScrollRows(1);
    // Hit after the scroll, so the cursor lands on the row just brought into view. Only the cursor
    // is set: the anchor stays, and the view is not asked to follow.
    cursor_ = store_.Clamp(HitTest(Inside(point, area)));
    updates_.All();
  } else if (e->timerId() == triple_click_.timerId()) {
    // A basic timer repeats until stopped; once it has run out, the next press is an ordinary
    // click.
    triple_click_.stop();
  } else {
    QAbstractScrollArea::timerEvent(e);
  }
}

QMenu* LogView::createStandardContextMenu() { return LogViewContextMenu(*this); }

void LogView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu();
  // The menu is the caller's to delete, and popup returns while it is still open, so it deletes
  // itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

bool LogView::focusNextPrevChild(bool next) {
  // The tab key types a tab into an editable box.
  if (!read_only_) return false;
  // A read-only box has no use for a tab, so there the key moves the focus on.
  return QAbstractScrollArea::focusNextPrevChild(next);
}

}  // namespace brunsvoll
