#include "ui/logview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "log/utf8.h"

namespace brunsvoll {
namespace {

// The space between the box's frame and its text, as a text document keeps.
constexpr int kMargin = 4;
// Layouts kept beyond those on screen, before the far ones are dropped.
constexpr std::size_t kKeptLayouts = 512;
constexpr int kAutoscrollMs = 50;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Text the user types: printable characters and the tab.
bool IsTypedText(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text)
    if (!c.isPrint() && c != QLatin1Char('\t')) return false;
  return true;
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setInputMethodHints(Qt::ImhMultiLine);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  text_option_.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  selection_format_.setBackground(palette().brush(QPalette::Highlight));
  selection_format_.setForeground(palette().brush(QPalette::HighlightedText));
}

LogView::~LogView() = default;

// ---- the log's side ----

void LogView::appendLines(std::span<const std::string> lines) {
  if (lines.empty()) return;
  const std::size_t last = store_.BlockCount() - 1;  // the one block that changes
  for (const std::string& line : lines) store_.AppendLine(line);
  Forget(last);
  TrimLayouts();
  cursor_ = anchor_ = store_.End();
  preferred_x_ = -1;
  follow_cursor_ = true;
  viewport()->update();
}

void LogView::clear() {
  store_.Clear();
  ForgetAll();
  cursor_ = anchor_ = {};
  top_ = {};
  preferred_x_ = -1;
  follow_cursor_ = false;
  viewport()->update();
}

void LogView::setPlainText(const QString& text) {
  store_.Clear();
  store_.Replace({0, 0}, {0, 0}, ToUtf8(text));
  store_.ClearUndo();
  ForgetAll();
  cursor_ = anchor_ = {};
  top_ = {};
  preferred_x_ = -1;
  follow_cursor_ = false;
  viewport()->update();
}

QString LogView::toPlainText() const { return FromUtf8(store_.Text({0, 0}, store_.End())); }

// ---- layouts and rows ----

QTextLayout* LogView::Layout(std::size_t block) {
  const int width = viewport()->width();
  if (width != laid_out_width_) {
    ForgetAll();
    laid_out_width_ = width;
  }
  auto& slot = layouts_[block];
  if (slot) return slot.get();
  slot = std::make_unique<QTextLayout>(FromUtf8(store_.Block(block)), font());
  slot->setTextOption(text_option_);
  slot->setCacheEnabled(true);
  const qreal line_width =
      wrap_mode_ == WidgetWidth ? std::max(1, width - 2 * kMargin) : qreal(1 << 24);
  slot->beginLayout();
  qreal y = 0;
  for (QTextLine line = slot->createLine(); line.isValid(); line = slot->createLine()) {
    line.setLineWidth(line_width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  slot->endLayout();
  return slot.get();
}

void LogView::Forget(std::size_t from_block) {
  std::erase_if(layouts_, [&](const auto& entry) { return entry.first >= from_block; });
}

void LogView::ForgetAll() { layouts_.clear(); }

void LogView::TrimLayouts() {
  if (layouts_.size() <= kKeptLayouts) return;
  const std::size_t low = top_.block > 64 ? top_.block - 64 : 0;
  const std::size_t high = top_.block + 256;
  std::erase_if(layouts_,
                [&](const auto& entry) { return entry.first < low || entry.first > high; });
  if (layouts_.size() > kKeptLayouts) layouts_.clear();
}

qreal LogView::RowHeight(Row row) { return Layout(row.block)->lineAt(row.line).height(); }

bool LogView::NextRow(Row& row) {
  if (row.line + 1 < Layout(row.block)->lineCount()) {
    ++row.line;
    return true;
  }
  if (row.block + 1 >= store_.BlockCount()) return false;
  row = {row.block + 1, 0};
  return true;
}

bool LogView::PreviousRow(Row& row) {
  if (row.line > 0) {
    --row.line;
    return true;
  }
  if (row.block == 0) return false;
  row.block -= 1;
  row.line = Layout(row.block)->lineCount() - 1;
  return true;
}

LogView::Row LogView::LastRow() {
  const std::size_t block = store_.BlockCount() - 1;
  return {block, Layout(block)->lineCount() - 1};
}

LogView::Row LogView::RowOf(TextPos pos) {
  QTextLayout* layout = Layout(pos.line);
  const QTextLine line = layout->lineForTextPosition(Utf16(pos));
  return {pos.line, line.isValid() ? line.lineNumber() : layout->lineCount() - 1};
}

LogView::Row LogView::TopShowingAtBottom(Row row) {
  const qreal room = viewport()->height() - kMargin;
  qreal used = RowHeight(row);
  for (Row above = row; PreviousRow(above);) {
    used += RowHeight(above);
    if (used > room) break;
    row = above;
  }
  return row;
}

int LogView::PageRows() const {
  const qreal row = std::max<qreal>(1, QFontMetricsF(font()).height());
  return std::max(1, static_cast<int>((viewport()->height() - kMargin) / row));
}

void LogView::ClampTop() {
  if (top_.block >= store_.BlockCount()) top_ = {store_.BlockCount() - 1, 0};
  top_.line = std::clamp(top_.line, 0, Layout(top_.block)->lineCount() - 1);
  // Far from the end the rows below fill the screen: only near it can the
  // top lie beyond the last screenful.
  if (store_.BlockCount() - top_.block <= static_cast<std::size_t>(PageRows()) + 1) {
    const Row highest = TopShowingAtBottom(LastRow());
    if (highest < top_) top_ = highest;
  }
}

void LogView::ResolveTop() {
  if (follow_cursor_) {
    follow_cursor_ = false;
    const Row row = RowOf(cursor_);
    if (row < top_) {
      top_ = row;
    } else {
      const Row lowest = TopShowingAtBottom(row);
      if (top_ < lowest) top_ = lowest;
    }
  }
  ClampTop();
}

void LogView::ScrollRows(long rows) {
  ResolveTop();
  for (; rows > 0 && NextRow(top_); --rows) {
  }
  for (; rows < 0 && PreviousRow(top_); ++rows) {
  }
  ClampTop();
  viewport()->update();
}

std::size_t LogView::firstVisibleBlock() {
  ResolveTop();
  return top_.block;
}

int LogView::Utf16(TextPos pos) const {
  return static_cast<int>(Utf16Column(store_.Block(pos.line), pos.column));
}

TextPos LogView::FromUtf16(std::size_t block, int column) const {
  return {block, ByteColumn(store_.Block(block), static_cast<std::size_t>(std::max(0, column)))};
}

bool LogView::RowTop(Row row, qreal& y) {
  ResolveTop();
  if (row < top_) return false;
  y = kMargin;
  for (Row r = top_; r != row;) {
    y += RowHeight(r);
    if (y >= viewport()->height() || !NextRow(r)) return false;
  }
  return true;
}

TextPos LogView::HitTest(QPoint point) {
  ResolveTop();
  qreal y = kMargin;
  Row row = top_;
  for (;;) {
    const qreal height = RowHeight(row);
    Row next = row;
    if (point.y() < y + height || !NextRow(next)) break;
    y += height;
    row = next;
  }
  const QTextLine line = Layout(row.block)->lineAt(row.line);
  return FromUtf16(row.block, line.xToCursor(point.x() - kMargin));
}

// ---- painting ----

void LogView::paintEvent(QPaintEvent*) {
  ResolveTop();
  TrimLayouts();
  QPainter painter(viewport());
  const QRect area = viewport()->rect();
  painter.setClipRect(area.adjusted(0, kMargin, 0, 0));
  painter.setPen(palette().color(QPalette::Text));
  const TextPos from = std::min(cursor_, anchor_), to = std::max(cursor_, anchor_);
  const bool cursor_drawn = cursor_shown_ && hasFocus() && !read_only_;
  const qreal space = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
  qreal y = kMargin;
  for (std::size_t block = top_.block; block < store_.BlockCount() && y < area.height(); ++block) {
    QTextLayout* layout = Layout(block);
    const int first = block == top_.block ? top_.line : 0;
    const qreal origin = y - layout->lineAt(first).y();
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    QList<QTextLayout::FormatRange> selections;
    if (from != to && from.line <= block && block <= to.line) {
      const int start = block == from.line ? Utf16(from) : 0;
      const int end = block == to.line ? Utf16(to) : static_cast<int>(layout->text().size());
      if (end > start) selections.append({start, end - start, selection_format_});
      if (block < to.line)  // the selected line break
        painter.fillRect(
            QRectF(kMargin + last.naturalTextWidth(), origin + last.y(), space, last.height()),
            palette().brush(QPalette::Highlight));
    }
    layout->draw(&painter, QPointF(kMargin, origin), selections, area);
    if (cursor_drawn && block == cursor_.line)
      layout->drawCursor(&painter, QPointF(kMargin, origin), Utf16(cursor_), 1);
    y = origin + last.y() + last.height();
  }
}

void LogView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  if (viewport()->width() != laid_out_width_) ForgetAll();
  viewport()->update();
}

void LogView::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  if (e->type() == QEvent::FontChange) ForgetAll();
  if (e->type() == QEvent::PaletteChange) {
    selection_format_.setBackground(palette().brush(QPalette::Highlight));
    selection_format_.setForeground(palette().brush(QPalette::HighlightedText));
  }
  viewport()->update();
}

// ---- cursor movement ----

void LogView::ShowCursor() {
  cursor_shown_ = true;
  const int flash = QApplication::cursorFlashTime();
  if (flash > 0 && hasFocus())
    blink_.start(flash / 2, this);
  else
    blink_.stop();
}

void LogView::MoveTo(TextPos pos, bool keep_anchor) {
  cursor_ = store_.Clamp(pos);
  if (!keep_anchor) anchor_ = cursor_;
  follow_cursor_ = true;
  ShowCursor();
  viewport()->update();
}

void LogView::setCursorPosition(TextPos pos, bool keep_anchor) {
  preferred_x_ = -1;
  MoveTo(pos, keep_anchor);
}

TextPos LogView::NextCharacter(TextPos pos) {
  const std::string_view block = store_.Block(pos.line);
  if (pos.column >= block.size())
    return pos.line + 1 < store_.BlockCount() ? TextPos{pos.line + 1, 0} : pos;
  return FromUtf16(pos.line, Layout(pos.line)->nextCursorPosition(Utf16(pos)));
}

TextPos LogView::PreviousCharacter(TextPos pos) {
  if (pos.column == 0)
    return pos.line > 0 ? TextPos{pos.line - 1, store_.Block(pos.line - 1).size()} : pos;
  return FromUtf16(pos.line, Layout(pos.line)->previousCursorPosition(Utf16(pos)));
}

TextPos LogView::NextWord(TextPos pos) {
  if (pos.column >= store_.Block(pos.line).size()) return NextCharacter(pos);
  return FromUtf16(pos.line,
                   Layout(pos.line)->nextCursorPosition(Utf16(pos), QTextLayout::SkipWords));
}

TextPos LogView::PreviousWord(TextPos pos) {
  if (pos.column == 0) return PreviousCharacter(pos);
  return FromUtf16(pos.line,
                   Layout(pos.line)->previousCursorPosition(Utf16(pos), QTextLayout::SkipWords));
}

TextPos LogView::RowStart(TextPos pos) {
  const Row row = RowOf(pos);
  return FromUtf16(pos.line, Layout(pos.line)->lineAt(row.line).textStart());
}

TextPos LogView::RowEnd(TextPos pos) {
  const Row row = RowOf(pos);
  QTextLayout* layout = Layout(pos.line);
  const QTextLine line = layout->lineAt(row.line);
  int end = line.textStart() + line.textLength();
  // A wrapped row ends before the space it was wrapped at.
  if (row.line + 1 < layout->lineCount() && end > line.textStart() &&
      layout->text().at(end - 1).isSpace())
    --end;
  return FromUtf16(pos.line, end);
}

void LogView::MoveVertically(long rows, bool keep_anchor) {
  Row row = RowOf(cursor_);
  const qreal x = preferred_x_ >= 0 ? preferred_x_
                                    : Layout(row.block)->lineAt(row.line).cursorToX(Utf16(cursor_));
  for (; rows > 0 && NextRow(row); --rows) {
  }
  for (; rows < 0 && PreviousRow(row); ++rows) {
  }
  const QTextLine line = Layout(row.block)->lineAt(row.line);
  MoveTo(FromUtf16(row.block, line.xToCursor(x)), keep_anchor);
  preferred_x_ = x;
}

void LogView::SelectWordAt(TextPos pos) {
  const QString text = FromUtf8(store_.Block(pos.line));
  const int at = Utf16(pos);
  QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
  words.setPosition(at);
  int start = at, end = at;
  const auto reasons = words.boundaryReasons();
  if (words.isAtBoundary() && (reasons & QTextBoundaryFinder::EndOfItem) &&
      !(reasons & QTextBoundaryFinder::StartOfItem)) {
    start = words.toPreviousBoundary();  // just after a word: that word
  } else {
    if (!words.isAtBoundary()) start = words.toPreviousBoundary();
    words.setPosition(at);
    end = words.toNextBoundary();
  }
  anchor_ = FromUtf16(pos.line, std::max(0, start));
  cursor_ = FromUtf16(pos.line, end < 0 ? static_cast<int>(text.size()) : end);
  follow_cursor_ = true;
  viewport()->update();
}

void LogView::selectAll() {
  anchor_ = {0, 0};
  cursor_ = store_.End();
  viewport()->update();
}

QString LogView::selectedText() const {
  if (!hasSelection()) return {};
  return FromUtf8(store_.Text(std::min(cursor_, anchor_), std::max(cursor_, anchor_)));
}

bool LogView::HandleMove(QKeyEvent* e) {
  using K = QKeySequence;
  enum class To {
    kNextChar,
    kPreviousChar,
    kNextWord,
    kPreviousWord,
    kNextRow,
    kPreviousRow,
    kNextPage,
    kPreviousPage,
    kRowStart,
    kRowEnd,
    kLineStart,
    kLineEnd,
    kStart,
    kEnd
  };
  struct Move {
    K::StandardKey move, select;
    To to;
  };
  static const Move kMoves[] = {
      {K::MoveToNextChar, K::SelectNextChar, To::kNextChar},
      {K::MoveToPreviousChar, K::SelectPreviousChar, To::kPreviousChar},
      {K::MoveToNextWord, K::SelectNextWord, To::kNextWord},
      {K::MoveToPreviousWord, K::SelectPreviousWord, To::kPreviousWord},
      {K::MoveToNextLine, K::SelectNextLine, To::kNextRow},
      {K::MoveToPreviousLine, K::SelectPreviousLine, To::kPreviousRow},
      {K::MoveToNextPage, K::SelectNextPage, To::kNextPage},
      {K::MoveToPreviousPage, K::SelectPreviousPage, To::kPreviousPage},
      {K::MoveToStartOfLine, K::SelectStartOfLine, To::kRowStart},
      {K::MoveToEndOfLine, K::SelectEndOfLine, To::kRowEnd},
      {K::MoveToStartOfBlock, K::SelectStartOfBlock, To::kLineStart},
      {K::MoveToEndOfBlock, K::SelectEndOfBlock, To::kLineEnd},
      {K::MoveToStartOfDocument, K::SelectStartOfDocument, To::kStart},
      {K::MoveToEndOfDocument, K::SelectEndOfDocument, To::kEnd},
  };
  for (const Move& m : kMoves) {
    const bool select = e->matches(m.select);
    if (!select && !e->matches(m.move)) continue;
    // Only vertical moves keep the column the cursor is aiming for.
    if (m.to != To::kNextRow && m.to != To::kPreviousRow && m.to != To::kNextPage &&
        m.to != To::kPreviousPage)
      preferred_x_ = -1;
    switch (m.to) {
      case To::kNextChar:
        MoveTo(NextCharacter(cursor_), select);
        break;
      case To::kPreviousChar:
        MoveTo(PreviousCharacter(cursor_), select);
        break;
      case To::kNextWord:
        MoveTo(NextWord(cursor_), select);
        break;
      case To::kPreviousWord:
        MoveTo(PreviousWord(cursor_), select);
        break;
      case To::kNextRow:
        MoveVertically(1, select);
        break;
      case To::kPreviousRow:
        MoveVertically(-1, select);
        break;
      case To::kNextPage:
        ScrollRows(PageRows());
        MoveVertically(PageRows(), select);
        break;
      case To::kPreviousPage:
        ScrollRows(-PageRows());
        MoveVertically(-PageRows(), select);
        break;
      case To::kRowStart:
        MoveTo(RowStart(cursor_), select);
        break;
      case To::kRowEnd:
        MoveTo(RowEnd(cursor_), select);
        break;
      case To::kLineStart:
        MoveTo({cursor_.line, 0}, select);
        break;
      case To::kLineEnd:
        MoveTo({cursor_.line, store_.Block(cursor_.line).size()}, select);
        break;
      case To::kStart:
        MoveTo({0, 0}, select);
        break;
      case To::kEnd:
        MoveTo(store_.End(), select);
        break;
    }
    return true;
  }
  if (e->matches(K::SelectAll)) {
    selectAll();
    return true;
  }
  if (e->matches(K::Copy)) {
    copy();
    return true;
  }
  if (e->modifiers() == Qt::ControlModifier &&
      (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
    ScrollRows(e->key() == Qt::Key_Up ? -1 : 1);
    return true;
  }
  return false;
}

// ---- editing ----

void LogView::AfterChange(std::size_t first_block, bool blocks_shifted) {
  if (blocks_shifted)
    Forget(first_block);
  else
    layouts_.erase(first_block);
  preferred_x_ = -1;
  follow_cursor_ = true;
  ShowCursor();
  viewport()->update();
}

void LogView::ReplaceSelection(std::string_view text, bool typing) {
  const TextPos from = std::min(cursor_, anchor_), to = std::max(cursor_, anchor_);
  const std::size_t blocks = store_.BlockCount();
  const TextPos end = store_.Replace(from, to, text, typing);
  cursor_ = anchor_ = end;
  AfterChange(from.line, from.line != to.line || store_.BlockCount() != blocks);
}

void LogView::DeleteRange(TextPos from, TextPos to) {
  cursor_ = from;
  anchor_ = to;
  ReplaceSelection({}, false);
}

bool LogView::HandleEdit(QKeyEvent* e) {
  using K = QKeySequence;
  if (e->matches(K::Cut)) {
    cut();
  } else if (e->matches(K::Paste)) {
    paste();
  } else if (e->matches(K::Undo)) {
    undo();
  } else if (e->matches(K::Redo)) {
    redo();
  } else if (e->matches(K::InsertParagraphSeparator) || e->matches(K::InsertLineSeparator)) {
    ReplaceSelection("\n", false);
  } else if (e->matches(K::Delete)) {
    if (hasSelection())
      ReplaceSelection({}, false);
    else
      DeleteRange(cursor_, NextCharacter(cursor_));
  } else if (e->matches(K::DeleteStartOfWord)) {
    if (hasSelection())
      ReplaceSelection({}, false);
    else
      DeleteRange(PreviousWord(cursor_), cursor_);
  } else if (e->matches(K::DeleteEndOfWord)) {
    if (hasSelection())
      ReplaceSelection({}, false);
    else
      DeleteRange(cursor_, NextWord(cursor_));
  } else if (e->matches(K::DeleteEndOfLine)) {
    const TextPos end{cursor_.line, store_.Block(cursor_.line).size()};
    DeleteRange(cursor_, end == cursor_ ? NextCharacter(cursor_) : end);
  } else if (e->matches(K::DeleteCompleteLine)) {
    const std::size_t line = cursor_.line;
    DeleteRange({line, 0}, line + 1 < store_.BlockCount()
                               ? TextPos{line + 1, 0}
                               : TextPos{line, store_.Block(line).size()});
  } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier)) {
    if (hasSelection()) {
      ReplaceSelection({}, false);
    } else if (cursor_.column > 0) {
      // Backspace takes one character, not a whole cluster.
      const std::size_t from =
          brunsvoll::PreviousCharacter(store_.Block(cursor_.line), cursor_.column);
      DeleteRange({cursor_.line, from}, cursor_);
    } else {
      DeleteRange(PreviousCharacter(cursor_), cursor_);
    }
  } else if (IsTypedText(e->text()) &&
             !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    ReplaceSelection(ToUtf8(e->text()), true);
  } else if (IsTypedText(e->text()) && (e->modifiers() & Qt::ControlModifier) &&
             (e->modifiers() & Qt::AltModifier)) {
    ReplaceSelection(ToUtf8(e->text()), true);  // AltGr on some keyboards
  } else {
    return false;
  }
  return true;
}

void LogView::insertPlainText(const QString& text) {
  if (read_only_) return;
  ReplaceSelection(ToUtf8(text), false);
}

void LogView::CopyTo(int mode) const {
  if (!hasSelection()) return;
  std::string text;
  bool first = true;
  store_.ForEachPart(std::min(cursor_, anchor_), std::max(cursor_, anchor_),
                     [&](std::string_view part) {
                       if (!first) text += '\n';
                       first = false;
                       text.append(part);
                     });
  QGuiApplication::clipboard()->setText(FromUtf8(text), static_cast<QClipboard::Mode>(mode));
}

void LogView::copy() { CopyTo(QClipboard::Clipboard); }

void LogView::cut() {
  if (read_only_ || !hasSelection()) return;
  copy();
  ReplaceSelection({}, false);
}

void LogView::paste() {
  if (read_only_) return;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime || !mime->hasText()) return;
  ReplaceSelection(ToUtf8(mime->text()), false);
}

void LogView::undo() {
  if (read_only_) return;
  if (const auto end = store_.Undo()) {
    cursor_ = anchor_ = *end;
    AfterChange(0, true);
  }
}

void LogView::redo() {
  if (read_only_) return;
  if (const auto end = store_.Redo()) {
    cursor_ = anchor_ = *end;
    AfterChange(0, true);
  }
}

void LogView::setReadOnly(bool read_only) {
  read_only_ = read_only;
  setAttribute(Qt::WA_InputMethodEnabled, !read_only);
  viewport()->update();
}

void LogView::setLineWrapMode(LineWrapMode mode) {
  if (mode == wrap_mode_) return;
  wrap_mode_ = mode;
  ForgetAll();
  viewport()->update();
}

// ---- events ----

bool LogView::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Editing keys belong to the box, not to the window's shortcuts.
    auto* key = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers mods = key->modifiers();
    using K = QKeySequence;
    const bool plain =
        mods == Qt::NoModifier || mods == Qt::ShiftModifier || mods == Qt::KeypadModifier;
    if ((plain && key->key() < Qt::Key_Escape) ||
        (plain &&
         (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
          key->key() == Qt::Key_Delete || key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
          key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left ||
          key->key() == Qt::Key_Right || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
          key->key() == Qt::Key_Tab)) ||
        key->matches(K::Copy) || key->matches(K::Paste) || key->matches(K::Cut) ||
        key->matches(K::Undo) || key->matches(K::Redo) || key->matches(K::SelectAll) ||
        key->matches(K::MoveToNextWord) || key->matches(K::MoveToPreviousWord) ||
        key->matches(K::MoveToStartOfDocument) || key->matches(K::MoveToEndOfDocument) ||
        key->matches(K::SelectNextWord) || key->matches(K::SelectPreviousWord) ||
        key->matches(K::SelectStartOfDocument) || key->matches(K::SelectEndOfDocument) ||
        key->matches(K::DeleteStartOfWord) || key->matches(K::DeleteEndOfWord)) {
      e->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

void LogView::keyPressEvent(QKeyEvent* e) {
  TrimLayouts();
  if (HandleMove(e) || (!read_only_ && HandleEdit(e))) {
    e->accept();
    return;
  }
  e->ignore();
}

void LogView::inputMethodEvent(QInputMethodEvent* e) {
  if (!read_only_ && !e->commitString().isEmpty())
    ReplaceSelection(ToUtf8(e->commitString()), true);
  e->accept();
}

QVariant LogView::inputMethodQuery(Qt::InputMethodQuery query) const {
  auto* self = const_cast<LogView*>(this);
  switch (query) {
    case Qt::ImEnabled:
      return !read_only_;
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return Utf16(cursor_);
    case Qt::ImAnchorPosition:
      return anchor_.line == cursor_.line ? Utf16(anchor_) : Utf16(cursor_);
    case Qt::ImSurroundingText:
      return FromUtf8(store_.Block(cursor_.line));
    case Qt::ImCurrentSelection:
      return anchor_.line == cursor_.line ? selectedText() : QString();
    case Qt::ImHints:
      return static_cast<int>(inputMethodHints());
    case Qt::ImCursorRectangle: {
      const Row row = self->RowOf(cursor_);
      qreal y = 0;
      if (!self->RowTop(row, y)) return QRect();
      const QTextLine line = self->Layout(row.block)->lineAt(row.line);
      const QRectF rect(kMargin + line.cursorToX(Utf16(cursor_)), y, 1, line.height());
      return rect.toRect().translated(viewport()->pos());
    }
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void LogView::mousePressEvent(QMouseEvent* e) {
  const TextPos hit = HitTest(e->position().toPoint());
  if (e->button() == Qt::LeftButton) {
    preferred_x_ = -1;
    if (triple_click_.isActive() &&
        (e->position().toPoint() - triple_click_point_).manhattanLength() <
            QApplication::startDragDistance()) {
      // A third click selects the whole line, its break included.
      anchor_ = {hit.line, 0};
      cursor_ = hit.line + 1 < store_.BlockCount()
                    ? TextPos{hit.line + 1, 0}
                    : TextPos{hit.line, store_.Block(hit.line).size()};
      triple_click_.stop();
      follow_cursor_ = true;
      viewport()->update();
    } else {
      MoveTo(hit, e->modifiers() & Qt::ShiftModifier);
    }
    selecting_ = true;
    e->accept();
    return;
  }
  if (e->button() == Qt::MiddleButton && !read_only_ &&
      QGuiApplication::clipboard()->supportsSelection()) {
    MoveTo(hit, false);
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
    if (!text.isEmpty()) ReplaceSelection(ToUtf8(text), false);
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
  const QPoint inside(std::clamp(point.x(), 0, std::max(0, area.width() - 1)),
                      std::clamp(point.y(), 0, std::max(0, area.height() - 1)));
  MoveTo(HitTest(inside), true);
}

void LogView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  selecting_ = false;
  autoscroll_.stop();
  if (QGuiApplication::clipboard()->supportsSelection()) CopyTo(QClipboard::Selection);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  SelectWordAt(HitTest(e->position().toPoint()));
  triple_click_point_ = e->position().toPoint();
  triple_click_.start(QApplication::doubleClickInterval(), this);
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
  wheel_rows_ -= static_cast<double>(rows);
  if (rows != 0) ScrollRows(rows);
  e->accept();
}

void LogView::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  ShowCursor();
  viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  blink_.stop();
  cursor_shown_ = false;
  viewport()->update();
}

void LogView::timerEvent(QTimerEvent* e) {
  if (e->timerId() == blink_.timerId()) {
    cursor_shown_ = !cursor_shown_;
    viewport()->update();
  } else if (e->timerId() == autoscroll_.timerId()) {
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    const QRect area = viewport()->rect();
    if (point.y() < 0)
      ScrollRows(-1);
    else if (point.y() >= area.height())
      ScrollRows(1);
    const QPoint inside(std::clamp(point.x(), 0, std::max(0, area.width() - 1)),
                        std::clamp(point.y(), 0, std::max(0, area.height() - 1)));
    cursor_ = store_.Clamp(HitTest(inside));
    viewport()->update();
  } else if (e->timerId() == triple_click_.timerId()) {
    triple_click_.stop();
  } else {
    QAbstractScrollArea::timerEvent(e);
  }
}

void LogView::contextMenuEvent(QContextMenuEvent* e) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled,
                       void (LogView::*action)()) {
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    QAction* a = menu->addAction(shortcut.isEmpty() ? text : text + QLatin1Char('\t') + shortcut);
    a->setEnabled(enabled);
    connect(a, &QAction::triggered, this, action);
  };
  const bool editable = !read_only_;
  add(tr("&Undo"), QKeySequence::Undo, editable && store_.CanUndo(), &LogView::undo);
  add(tr("&Redo"), QKeySequence::Redo, editable && store_.CanRedo(), &LogView::redo);
  menu->addSeparator();
  add(tr("Cu&t"), QKeySequence::Cut, editable && hasSelection(), &LogView::cut);
  add(tr("&Copy"), QKeySequence::Copy, hasSelection(), &LogView::copy);
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  add(tr("&Paste"), QKeySequence::Paste, editable && mime && mime->hasText(), &LogView::paste);
  QAction* erase = menu->addAction(tr("Delete"));
  erase->setEnabled(editable && hasSelection());
  connect(erase, &QAction::triggered, this, [this] { ReplaceSelection({}, false); });
  menu->addSeparator();
  add(tr("Select All"), QKeySequence::SelectAll, true, &LogView::selectAll);
  menu->popup(e->globalPos());
}

bool LogView::focusNextPrevChild(bool next) {
  // The tab key types a tab into an editable box.
  if (!read_only_) return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}

}  // namespace brunsvoll
