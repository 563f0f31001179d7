#include "ui/row_layouts.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "log/utf8.h"
#include "ui/utf8_text.h"

namespace brunsvoll {
namespace {

// Once more layouts than this are kept, those of the blocks outside a window
// around the top row are dropped: the screen and the pages a key or the
// wheel reaches next stay laid out.
constexpr std::size_t kKeptLayouts = 512;
constexpr std::size_t kKeptAboveTop = 64;   // blocks above the top row
constexpr std::size_t kKeptBelowTop = 256;  // blocks from the top row down
// The width of a row when lines are not wrapped: wider than any screen.
constexpr qreal kUnwrappedWidth = 1 << 24;

}  // namespace

RowLayouts::RowLayouts(const LineStore& store, const QAbstractScrollArea& view)
    : store_(store), view_(view) {
  text_option_.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

RowLayouts::~RowLayouts() = default;

const QTextLayout& RowLayouts::Layout(std::size_t block) const {
  const int width = view_.viewport()->width();
  if (width != laid_out_width_) {
    layouts_.clear();
    laid_out_width_ = width;
  }
  auto& slot = layouts_[block];
  if (slot) return *slot;
  slot = std::make_unique<QTextLayout>(Utf8ToText(store_.Block(block)), view_.font());
  slot->setTextOption(text_option_);
  slot->setCacheEnabled(true);
  const qreal line_width = wrapped_ ? std::max(1, width - 2 * kMargin) : kUnwrappedWidth;
  slot->beginLayout();
  qreal y = 0;
  for (QTextLine line = slot->createLine(); line.isValid(); line = slot->createLine()) {
    line.setLineWidth(line_width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  slot->endLayout();
  return *slot;
}

void RowLayouts::Forget(std::size_t from_block) {
  std::erase_if(layouts_, [&](const auto& entry) { return entry.first >= from_block; });
}

void RowLayouts::ForgetBlock(std::size_t block) { layouts_.erase(block); }

void RowLayouts::ForgetAll() { layouts_.clear(); }

void RowLayouts::Trim(std::size_t top_block) {
  if (layouts_.size() <= kKeptLayouts) return;
  const std::size_t low = top_block > kKeptAboveTop ? top_block - kKeptAboveTop : 0;
  const std::size_t high = top_block + kKeptBelowTop;
  std::erase_if(layouts_,
                [&](const auto& entry) { return entry.first < low || entry.first > high; });
  if (layouts_.size() > kKeptLayouts) layouts_.clear();
}

void RowLayouts::SetWrapped(bool wrapped) {
  if (wrapped == wrapped_) return;
  wrapped_ = wrapped;
  layouts_.clear();
}

qreal RowLayouts::RowHeight(Row row) const { return Layout(row.block).lineAt(row.line).height(); }

bool RowLayouts::NextRow(Row& row) const {
  if (row.line + 1 < Layout(row.block).lineCount()) {
    ++row.line;
    return true;
  }
  if (row.block + 1 >= store_.BlockCount()) return false;
  row = {row.block + 1, 0};
  return true;
}

bool RowLayouts::PreviousRow(Row& row) const {
  if (row.line > 0) {
    --row.line;
    return true;
  }
  if (row.block == 0) return false;
  row.block -= 1;
  row.line = Layout(row.block).lineCount() - 1;
  return true;
}

RowLayouts::Row RowLayouts::LastRow() const {
  const std::size_t block = store_.BlockCount() - 1;
  return {block, Layout(block).lineCount() - 1};
}

RowLayouts::Row RowLayouts::RowOf(TextPos pos) const {
  const QTextLayout& layout = Layout(pos.line);
  const QTextLine line = layout.lineForTextPosition(Utf16(pos));
  return {pos.line, line.isValid() ? line.lineNumber() : layout.lineCount() - 1};
}

int RowLayouts::PageRows() const {
  const qreal row = std::max<qreal>(1, QFontMetricsF(view_.font()).height());
  return std::max(1, static_cast<int>((view_.viewport()->height() - kMargin) / row));
}

RowLayouts::Row RowLayouts::TopShowingAtBottom(Row row) const {
  const qreal room = view_.viewport()->height() - kMargin;
  qreal used = RowHeight(row);
  for (Row above = row; PreviousRow(above);) {
    used += RowHeight(above);
    if (used > room) break;
    row = above;
  }
  return row;
}

RowLayouts::Row RowLayouts::Showing(Row top, Row row) const {
  if (row < top) return row;
  const Row lowest = TopShowingAtBottom(row);
  return top < lowest ? lowest : top;
}

RowLayouts::Row RowLayouts::Clamped(Row top) const {
  if (top.block >= store_.BlockCount()) top = {store_.BlockCount() - 1, 0};
  top.line = std::clamp(top.line, 0, Layout(top.block).lineCount() - 1);
  // Far from the end the rows below fill the screen: only near it can the
  // top lie beyond the last screenful.
  if (store_.BlockCount() - top.block <= static_cast<std::size_t>(PageRows()) + 1) {
    const Row highest = TopShowingAtBottom(LastRow());
    if (highest < top) top = highest;
  }
  return top;
}

RowLayouts::Row RowLayouts::Moved(Row row, long rows) const {
  for (; rows > 0 && NextRow(row); --rows) {
  }
  for (; rows < 0 && PreviousRow(row); ++rows) {
  }
  return row;
}

RowLayouts::Row RowLayouts::Scrolled(Row top, long rows) const { return Clamped(Moved(top, rows)); }

bool RowLayouts::RowTop(Row top, Row row, qreal& y) const {
  if (row < top) return false;
  y = kMargin;
  for (Row r = top; r != row;) {
    y += RowHeight(r);
    if (y >= view_.viewport()->height() || !NextRow(r)) return false;
  }
  return true;
}

TextPos RowLayouts::HitTest(Row top, QPointF point) const {
  qreal y = kMargin;
  Row row = top;
  for (;;) {
    const qreal height = RowHeight(row);
    Row next = row;
    if (point.y() < y + height || !NextRow(next)) break;
    y += height;
    row = next;
  }
  const QTextLine line = Layout(row.block).lineAt(row.line);
  return FromUtf16(row.block, line.xToCursor(point.x() - kMargin));
}

std::optional<QRectF> RowLayouts::CursorRect(Row top, TextPos pos) const {
  const Row row = RowOf(pos);
  qreal y = 0;
  if (!RowTop(top, row, y)) return std::nullopt;
  const QTextLine line = Layout(row.block).lineAt(row.line);
  return QRectF(kMargin + line.cursorToX(Utf16(pos)), y, 1, line.height());
}

void RowLayouts::Draw(QPainter& painter, Row top, TextSpan selection, std::optional<TextPos> cursor,
                      const QPalette& palette) const {
  const QRect area = view_.viewport()->rect();
  QTextCharFormat selected;
  selected.setBackground(palette.brush(QPalette::Highlight));
  selected.setForeground(palette.brush(QPalette::HighlightedText));
  const auto [from, to] = selection;
  const qreal space = QFontMetricsF(view_.font()).horizontalAdvance(QLatin1Char(' '));
  qreal y = kMargin;
  for (std::size_t block = top.block; block < store_.BlockCount() && y < area.height(); ++block) {
    const QTextLayout& layout = Layout(block);
    const int first = block == top.block ? top.line : 0;
    const qreal origin = y - layout.lineAt(first).y();
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    QList<QTextLayout::FormatRange> selections;
    if (from != to && from.line <= block && block <= to.line) {
      const int start = block == from.line ? Utf16(from) : 0;
      const int end = block == to.line ? Utf16(to) : static_cast<int>(layout.text().size());
      if (end > start) selections.append({start, end - start, selected});
      if (block < to.line)  // the selected line break
        painter.fillRect(
            QRectF(kMargin + last.naturalTextWidth(), origin + last.y(), space, last.height()),
            palette.brush(QPalette::Highlight));
    }
    layout.draw(&painter, QPointF(kMargin, origin), selections, area);
    if (cursor && block == cursor->line)
      layout.drawCursor(&painter, QPointF(kMargin, origin), Utf16(*cursor), 1);
    y = origin + last.y() + last.height();
  }
}

int RowLayouts::Utf16(TextPos pos) const {
  return static_cast<int>(Utf16Column(store_.Block(pos.line), pos.column));
}

TextPos RowLayouts::FromUtf16(std::size_t block, int column) const {
  return {block, ByteColumn(store_.Block(block), static_cast<std::size_t>(std::max(0, column)))};
}

TextPos RowLayouts::NextCharacter(TextPos pos) const {
  const std::string_view block = store_.Block(pos.line);
  if (pos.column >= block.size())
    return pos.line + 1 < store_.BlockCount() ? TextPos{pos.line + 1, 0} : pos;
  return FromUtf16(pos.line, Layout(pos.line).nextCursorPosition(Utf16(pos)));
}

TextPos RowLayouts::PreviousCharacter(TextPos pos) const {
  if (pos.column == 0)
    return pos.line > 0 ? TextPos{pos.line - 1, store_.Block(pos.line - 1).size()} : pos;
  return FromUtf16(pos.line, Layout(pos.line).previousCursorPosition(Utf16(pos)));
}

TextPos RowLayouts::NextWord(TextPos pos) const {
  if (pos.column >= store_.Block(pos.line).size()) return NextCharacter(pos);
  return FromUtf16(pos.line,
                   Layout(pos.line).nextCursorPosition(Utf16(pos), QTextLayout::SkipWords));
}

TextPos RowLayouts::PreviousWord(TextPos pos) const {
  if (pos.column == 0) return PreviousCharacter(pos);
  return FromUtf16(pos.line,
                   Layout(pos.line).previousCursorPosition(Utf16(pos), QTextLayout::SkipWords));
}

TextPos RowLayouts::RowStart(TextPos pos) const {
  const Row row = RowOf(pos);
  return FromUtf16(pos.line, Layout(pos.line).lineAt(row.line).textStart());
}

TextPos RowLayouts::RowEnd(TextPos pos) const {
  const Row row = RowOf(pos);
  const QTextLayout& layout = Layout(pos.line);
  const QTextLine line = layout.lineAt(row.line);
  int end = line.textStart() + line.textLength();
  // A wrapped row ends before the space it was wrapped at.
  if (row.line + 1 < layout.lineCount() && end > line.textStart() &&
      layout.text().at(end - 1).isSpace())
    --end;
  return FromUtf16(pos.line, end);
}

qreal RowLayouts::XOf(TextPos pos) const {
  const Row row = RowOf(pos);
  return Layout(row.block).lineAt(row.line).cursorToX(Utf16(pos));
}

TextSpan RowLayouts::WordAt(TextPos pos) const {
  // The word as a plain text box's cursor selects it, by the same rule.
  QTextDocument line(Utf8ToText(store_.Block(pos.line)));
  QTextCursor word(&line);
  word.setPosition(Utf16(pos));
  word.select(QTextCursor::WordUnderCursor);
  return {FromUtf16(pos.line, word.selectionStart()), FromUtf16(pos.line, word.selectionEnd())};
}

TextSpan RowLayouts::WholeLine(std::size_t line) const {
  if (line + 1 < store_.BlockCount()) return {{line, 0}, {line + 1, 0}};
  return {{line, 0}, {line, store_.Block(line).size()}};
}

TextPos RowLayouts::RowsAway(TextPos pos, long rows, qreal x) const {
  const Row row = Moved(RowOf(pos), rows);
  const QTextLine line = Layout(row.block).lineAt(row.line);
  return FromUtf16(row.block, line.xToCursor(x));
}

}  // namespace brunsvoll
