/*
 * Turns the store's text into rows on screen and answers where a position is drawn, which position
 * a point hits and where a cursor move ends. A block is cut into pieces, each piece gets its own
 * QTextLayout, and a Row names block, piece and line within that layout. Layout() makes these on
 * first use and caches them, so after an edit the changed blocks must be forgotten before anything
 * else is asked. Positions outside are byte columns in a block, while Qt counts UTF-16 units
 * within a piece; Utf16 and FromUtf16 convert between the two.
 */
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
#include "ui/row_pieces.h"
#include "ui/utf8_text.h"

namespace brunsvoll {
namespace {

// Once more layouts than this are kept, those of the blocks outside a window
// around the top row are dropped: the screen and the pages a key or the
// wheel reaches next stay laid out.
constexpr std::size_t kKeptLayouts = 512;
constexpr std::size_t kKeptAboveTop = 64;   // blocks above the top row
constexpr std::size_t kKeptBelowTop = 256;  // blocks from the top row down
// Of a long block, the pieces kept around the top row's.
constexpr std::size_t kKeptPiecesAbove = 8;
constexpr std::size_t kKeptPiecesBelow = 64;
// A word move in a long block looks at this many bytes around the cursor
// first, and more while its result lies this near the ends of what it saw.
constexpr std::size_t kWordWindow = 4 * RowPieces::kPieceBytes;
// Counted in UTF-16 units when compared with a layout's positions; WordMove also takes four times
// this as a number of bytes.
constexpr int kWordMargin = 64;
// The width of a row when lines are not wrapped: wider than any screen.
constexpr qreal kUnwrappedWidth = 1 << 24;

}  // namespace

RowLayouts::RowLayouts(const LineStore& store, const QAbstractScrollArea& view)
    : store_(store), view_(view) {
  text_option_.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

RowLayouts::~RowLayouts() = default;

// Returns the layout of one piece, laid out now if it is not cached. It sits behind a unique_ptr,
// so the reference holds while other pieces are added, until the entry is dropped.
const QTextLayout& RowLayouts::Layout(std::size_t block, std::size_t piece) const {
  // Comparing the width here makes a resize take effect at the next query without a call from the
  // view. The font is not compared, so a new font needs ForgetAll.
  const int width = view_.viewport()->width();
  if (width != laid_out_width_) {
    layouts_.clear();
    laid_out_width_ = width;
  }
  auto& slot = layouts_[{block, piece}];
  if (slot) return *slot;
  slot = std::make_unique<QTextLayout>(Utf8ToText(RowPieces::Bytes(store_.Block(block), piece)),
                                       view_.font());
  slot->setTextOption(text_option_);
  // Without this the layout frees much of its shaping data after endLayout, and the later cursor
  // and hit queries would have to work it out again.
  slot->setCacheEnabled(true);
  // A viewport narrower than its two margins would give a width of zero or less, hence the floor
  // of 1.
  const qreal line_width = wrapped_ ? std::max(1, width - 2 * kMargin) : kUnwrappedWidth;
  slot->beginLayout();
  qreal y = 0;
  // Even an empty text yields one line, so a piece has at least one row; the uses of lineCount() -
  // 1 rely on that.
  for (QTextLine line = slot->createLine(); line.isValid(); line = slot->createLine()) {
    line.setLineWidth(line_width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  slot->endLayout();
  return *slot;
}

// Keys sort by block, then piece, so this drops `from_block` and what follows it. That suits an
// edit that adds or removes lines, which shifts the numbers of the later blocks.
void RowLayouts::Forget(std::size_t from_block) {
  layouts_.erase(layouts_.lower_bound({from_block, 0}), layouts_.end());
}

void RowLayouts::ForgetBlock(std::size_t block) {
  layouts_.erase(layouts_.lower_bound({block, 0}), layouts_.lower_bound({block + 1, 0}));
}

void RowLayouts::ForgetAll() { layouts_.clear(); }

// Drops layouts, so no reference from Layout may be held across this call. With the top in block
// 1000, blocks 936 to 1256 stay.
void RowLayouts::Trim(Row top) {
  if (layouts_.size() <= kKeptLayouts) return;
  const std::size_t low = top.block > kKeptAboveTop ? top.block - kKeptAboveTop : 0;
  const std::size_t high = top.block + kKeptBelowTop;
  std::erase_if(layouts_, [&](const auto& entry) {
    const auto [block, piece] = entry.first;
    if (block < low || block > high) return true;
    // Other blocks keep their first 65 pieces, 0 to 64.
    if (block != top.block) return piece > kKeptPiecesBelow;
    // Adding on the left avoids an unsigned subtraction that would wrap near the block's start.
    // With the top in piece 20, pieces 12 to 84 stay.
    return piece + kKeptPiecesAbove < top.piece || piece > top.piece + kKeptPiecesBelow;
  });
  // Several long blocks inside the window can still exceed the limit; starting afresh keeps the
  // cache bounded.
  if (layouts_.size() > kKeptLayouts) layouts_.clear();
}

void RowLayouts::SetWrapped(bool wrapped) {
  if (wrapped == wrapped_) return;
  wrapped_ = wrapped;
  // Rows the caller still holds may now name lines that no longer exist; Clamped brings such a top
  // row back into range.
  layouts_.clear();
}

std::size_t RowLayouts::Pieces(std::size_t block) const {
  return RowPieces::Count(store_.Block(block));
}

std::size_t RowLayouts::PieceStart(std::size_t block, std::size_t piece) const {
  return RowPieces::Start(store_.Block(block), piece);
}

std::size_t RowLayouts::PieceOf(TextPos pos) const {
  return RowPieces::Of(store_.Block(pos.line), pos.column);
}

QString RowLayouts::PieceText(TextPos pos) const {
  return Utf8ToText(RowPieces::Bytes(store_.Block(pos.line), PieceOf(pos)));
}

int RowLayouts::PieceLength(std::size_t block, std::size_t piece) const {
  return static_cast<int>(Layout(block, piece).text().size());
}

qreal RowLayouts::RowHeight(Row row) const {
  return Layout(row.block, row.piece).lineAt(row.line).height();
}

// Tries the next line of the piece, then the next piece, then the next block. On the last row it
// returns false and leaves `row` as it was, which the loops over rows rely on.
bool RowLayouts::NextRow(Row& row) const {
  if (row.line + 1 < Layout(row.block, row.piece).lineCount()) {
    ++row.line;
    return true;
  }
  if (row.piece + 1 < Pieces(row.block)) {
    row = {row.block, row.piece + 1, 0};
    return true;
  }
  if (row.block + 1 >= store_.BlockCount()) return false;
  row = {row.block + 1, 0, 0};
  return true;
}

bool RowLayouts::PreviousRow(Row& row) const {
  if (row.line > 0) {
    --row.line;
    return true;
  }
  if (row.piece > 0) {
    row.piece -= 1;
  } else if (row.block > 0) {
    row.block -= 1;
    row.piece = Pieces(row.block) - 1;
  } else {
    return false;
  }
  // The line can be set only now, since the piece just entered must be laid out to know its last
  // line.
  row.line = Layout(row.block, row.piece).lineCount() - 1;
  return true;
}

RowLayouts::Row RowLayouts::LastRow() const {
  const std::size_t block = store_.BlockCount() - 1;
  const std::size_t piece = Pieces(block) - 1;
  return {block, piece, Layout(block, piece).lineCount() - 1};
}

RowLayouts::Row RowLayouts::RowOf(TextPos pos) const {
  const std::size_t piece = PieceOf(pos);
  const QTextLayout& layout = Layout(pos.line, piece);
  const QTextLine line = layout.lineForTextPosition(Utf16(pos));
  // Falls back to the last line when the layout finds none for the position.
  return {pos.line, piece, line.isValid() ? line.lineNumber() : layout.lineCount() - 1};
}

// Estimates from the font's line height without laying anything out. A room of 590 with rows of 16
// gives 36, and the result is at least 1, so a page key has a row to move by.
int RowLayouts::PageRows() const {
  const qreal row = std::max<qreal>(1, QFontMetricsF(view_.font()).height());
  return std::max(1, static_cast<int>((view_.viewport()->height() - kMargin) / row));
}

// Finds the highest row that can be the top while `row` still fits whole at the bottom. With a
// room of 100 and rows of 18, five rows take 90 and a sixth would make 108, so the result lies
// four rows up. A row taller than the room is returned itself.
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

// Moves the top no further than needed to show `row`: up to the row itself, down to the first top
// that shows it whole, or not at all.
RowLayouts::Row RowLayouts::Showing(Row top, Row row) const {
  if (row < top) return row;
  const Row lowest = TopShowingAtBottom(row);
  return top < lowest ? lowest : top;
}

RowLayouts::Row RowLayouts::Clamped(Row top) const {
  if (top.block >= store_.BlockCount()) top = {store_.BlockCount() - 1, 0, 0};
  // Block, piece and line are limited in this order, because each limit depends on the part before
  // it.
  top.piece = std::min(top.piece, Pieces(top.block) - 1);
  top.line = std::clamp(top.line, 0, Layout(top.block, top.piece).lineCount() - 1);
  // Far from the end the rows below fill the screen: only near it can the
  // top lie beyond the last screenful.
  if (store_.BlockCount() - top.block <= static_cast<std::size_t>(PageRows()) + 1) {
    const Row highest = TopShowingAtBottom(LastRow());
    if (highest < top) top = highest;
  }
  return top;
}

// At most one of the loops runs, by the sign of `rows`, and running into either end of the text
// just stops there.
RowLayouts::Row RowLayouts::Moved(Row row, long rows) const {
  for (; rows > 0 && NextRow(row); --rows) {
  }
  for (; rows < 0 && PreviousRow(row); ++rows) {
  }
  return row;
}

RowLayouts::Row RowLayouts::Scrolled(Row top, long rows) const { return Clamped(Moved(top, rows)); }

// Gives the y of the row's top edge. False means that the row lies above `top` or starts below the
// viewport, and then `y` is of no use. The walk stops at the viewport's bottom, so a distant row
// costs no more than a screenful.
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
    // A point above the first row hits that row, and one below the text hits the last. NextRow is
    // asked only when the point lies lower, so no rows below the hit are laid out.
    if (point.y() < y + height || !NextRow(next)) break;
    y += height;
    row = next;
  }
  const QTextLine line = Layout(row.block, row.piece).lineAt(row.line);
  return FromUtf16(row.block, row.piece, line.xToCursor(point.x() - kMargin));
}

std::optional<QRectF> RowLayouts::CursorRect(Row top, TextPos pos) const {
  const Row row = RowOf(pos);
  qreal y = 0;
  if (!RowTop(top, row, y)) return std::nullopt;
  const QTextLine line = Layout(row.block, row.piece).lineAt(row.line);
  return QRectF(kMargin + line.cursorToX(Utf16(pos)), y, 1, line.height());
}

void RowLayouts::Draw(QPainter& painter, Row top, TextSpan selection, std::optional<TextPos> cursor,
                      const QPalette& palette, const QRect& clip) const {
  // An empty clip would tell a layout to draw every line.
  if (clip.isEmpty()) return;
  // QRect's bottom() is the last row of pixels inside, so the edge is one further.
  const qreal bottom = std::min(view_.viewport()->rect().height(), clip.bottom() + 1);
  qreal y = kMargin;
  for (Row from = top; y < bottom;) {
    y += DrawPiece(painter, from, y, selection, cursor, palette, clip);
    if (from.piece + 1 < Pieces(from.block)) {
      from = {from.block, from.piece + 1, 0};
    } else if (from.block + 1 < store_.BlockCount()) {
      from = {from.block + 1, 0, 0};
    } else {
      break;
    }
  }
}

qreal RowLayouts::DrawPiece(QPainter& painter, Row from, qreal y, TextSpan selection,
                            std::optional<TextPos> cursor, const QPalette& palette,
                            const QRect& clip) const {
  const auto [block, piece, first] = from;
  const QTextLayout& layout = Layout(block, piece);
  // The layout is placed so that line `first` lands on `y`. With rows of 18 and `first` 2 the
  // origin is y - 36; for five rows the function then returns 54, the height of the three from
  // `first` down.
  const qreal origin = y - layout.lineAt(first).y();
  const QTextLine last = layout.lineAt(layout.lineCount() - 1);
  const bool last_piece = piece + 1 == Pieces(block);
  const std::size_t start = PieceStart(block, piece);
  const std::size_t end = last_piece ? store_.Block(block).size() : PieceStart(block, piece + 1);
  const TextPos piece_from{block, start}, piece_to{block, end};
  QList<QTextLayout::FormatRange> selections;
  // The bounds are inclusive, so that an empty block within the selection, whose two ends are
  // equal, still gets its line break painted below.
  if (selection.from < selection.to && selection.from <= piece_to && piece_from <= selection.to) {
    QTextCharFormat selected;
    selected.setBackground(palette.brush(QPalette::Highlight));
    selected.setForeground(palette.brush(QPalette::HighlightedText));
    // A position on the border of two pieces belongs to the later one, where Utf16 would give 0. A
    // selection that starts at this piece's end therefore takes the piece's length, which makes
    // the range empty; `stop` follows the same rule.
    const int begin = selection.from <= piece_from              ? 0
                      : selection.from < piece_to || last_piece ? Utf16(selection.from)
                                                                : PieceLength(block, piece);
    const int stop = selection.to < piece_to ? Utf16(selection.to) : PieceLength(block, piece);
    if (stop > begin) selections.append({begin, stop - begin, selected});
    if (last_piece && block < selection.to.line) {  // the selected line break
      // A bar one space wide stands for the break, so selected empty lines show as well.
      const qreal space = QFontMetricsF(view_.font()).horizontalAdvance(QLatin1Char(' '));
      painter.fillRect(
          QRectF(kMargin + last.naturalTextWidth(), origin + last.y(), space, last.height()),
          palette.brush(QPalette::Highlight));
    }
  }
  // The layout draws only its lines that reach into the clip.
  layout.draw(&painter, QPointF(kMargin, origin), selections, clip);
  if (cursor && cursor->line == block && PieceOf(*cursor) == piece)
    layout.drawCursor(&painter, QPointF(kMargin, origin), Utf16(*cursor), 1);
  return origin + last.y() + last.height() - y;
}

// The result counts from the start of the piece that holds `pos`, so it fits only the layout of
// PieceOf(pos). After an é, two bytes in UTF-8, the column is 1.
int RowLayouts::Utf16(TextPos pos) const {
  const std::string_view block = store_.Block(pos.line);
  const std::size_t piece = RowPieces::Of(block, pos.column);
  const std::size_t start = RowPieces::Start(block, piece);
  return static_cast<int>(Utf16Column(RowPieces::Bytes(block, piece), pos.column - start));
}

TextPos RowLayouts::FromUtf16(std::size_t block, std::size_t piece, int column) const {
  const std::string_view text = store_.Block(block);
  const std::size_t start = RowPieces::Start(text, piece);
  return {block, start + ByteColumn(RowPieces::Bytes(text, piece),
                                    static_cast<std::size_t>(std::max(0, column)))};
}

// Steps by the layout's cursor stops, so a cluster is passed as one. The end of a block leads to
// the next block's start, and the end of the text returns `pos` unchanged.
TextPos RowLayouts::NextCharacter(TextPos pos) const {
  const std::string_view block = store_.Block(pos.line);
  if (pos.column >= block.size())
    return pos.line + 1 < store_.BlockCount() ? TextPos{pos.line + 1, 0} : pos;
  const std::size_t piece = PieceOf(pos);
  return FromUtf16(pos.line, piece, Layout(pos.line, piece).nextCursorPosition(Utf16(pos)));
}

TextPos RowLayouts::PreviousCharacter(TextPos pos) const {
  if (pos.column == 0)
    return pos.line > 0 ? TextPos{pos.line - 1, store_.Block(pos.line - 1).size()} : pos;
  std::size_t piece = PieceOf(pos);
  int column = Utf16(pos);
  // At the start of a later piece its layout has nothing before the cursor. The piece cannot be 0
  // here, as column 0 of the block was handled above.
  if (column == 0) column = PieceLength(pos.line, --piece);  // from the piece's start
  return FromUtf16(pos.line, piece, Layout(pos.line, piece).previousCursorPosition(column));
}

namespace {

// Bytes [from, to) of `block`, both moved back to the start of a character.
struct Window {
  // A cut inside a character would garble it in the converted text. For a character at bytes 100
  // to 102, a cut at 102 moves back to 100, so as an end it leaves the character out and as a
  // start it takes it whole.
  Window(std::string_view block, std::size_t from, std::size_t to) {
    while (from > 0 && (static_cast<unsigned char>(block[from]) & 0xC0) == 0x80) --from;
    while (to < block.size() && (static_cast<unsigned char>(block[to]) & 0xC0) == 0x80) --to;
    start = from;
    bytes = block.substr(from, to - from);
    text = Utf8ToText(bytes);
  }
  int Column(std::size_t byte) const { return static_cast<int>(Utf16Column(bytes, byte - start)); }
  std::size_t Byte(int column) const {
    return start + ByteColumn(bytes, static_cast<std::size_t>(std::max(0, column)));
  }
  std::size_t start;
  // A view into the store's block, so a window must not outlive a change to the text.
  std::string_view bytes;
  QString text;
};

}  // namespace

// Finds a word step in a block of several pieces, where a word may cross a border between two. It
// works on a temporary layout of the text around the cursor and doubles the reach until the result
// is clear of the window's edge.
TextPos RowLayouts::WordMove(TextPos pos, bool forward) const {
  const std::string_view block = store_.Block(pos.line);
  for (std::size_t reach = kWordWindow;; reach *= 2) {
    // Behind the cursor 256 bytes of context are taken. UTF-8 needs at most three bytes for a
    // UTF-16 unit, so that is more than the margin of 64 units.
    const std::size_t before = forward ? 4 * kWordMargin : reach;
    const std::size_t after = forward ? reach : 4 * kWordMargin;
    const Window window(block, pos.column > before ? pos.column - before : 0,
                        std::min(block.size(), pos.column + after));
    QTextLayout layout(window.text, view_.font());
    const int at = window.Column(pos.column);
    const int moved = forward ? layout.nextCursorPosition(at, QTextLayout::SkipWords)
                              : layout.previousCursorPosition(at, QTextLayout::SkipWords);
    // A stop close to a cut edge may come from the cut and not from the word. An edge that is the
    // block's own end is no cut, so the loop ends at the latest when the window reaches it.
    const bool clear = forward ? window.start + window.bytes.size() == block.size() ||
                                     moved + kWordMargin < window.text.size()
                               : window.start == 0 || moved > kWordMargin;
    if (clear) return {pos.line, window.Byte(moved)};
  }
}

TextPos RowLayouts::NextWord(TextPos pos) const {
  if (pos.column >= store_.Block(pos.line).size()) return NextCharacter(pos);
  if (Pieces(pos.line) > 1) return WordMove(pos, true);
  return FromUtf16(pos.line, 0,
                   Layout(pos.line, 0).nextCursorPosition(Utf16(pos), QTextLayout::SkipWords));
}

TextPos RowLayouts::PreviousWord(TextPos pos) const {
  if (pos.column == 0) return PreviousCharacter(pos);
  if (Pieces(pos.line) > 1) return WordMove(pos, false);
  return FromUtf16(pos.line, 0,
                   Layout(pos.line, 0).previousCursorPosition(Utf16(pos), QTextLayout::SkipWords));
}

TextPos RowLayouts::RowStart(TextPos pos) const {
  const Row row = RowOf(pos);
  return FromUtf16(pos.line, row.piece, Layout(pos.line, row.piece).lineAt(row.line).textStart());
}

TextPos RowLayouts::RowEnd(TextPos pos) const {
  const Row row = RowOf(pos);
  const QTextLayout& layout = Layout(pos.line, row.piece);
  const QTextLine line = layout.lineAt(row.line);
  // In a wrapped row this is also the next row's first position, and RowOf would count it to that
  // row; hence the step back over the space.
  int end = line.textStart() + line.textLength();
  // A wrapped row ends before the space it was wrapped at.
  if (row.line + 1 < layout.lineCount() && end > line.textStart() &&
      layout.text().at(end - 1).isSpace())
    --end;
  return FromUtf16(pos.line, row.piece, end);
}

// Measured from the text's left edge, without kMargin, which is how RowsAway takes its `x`.
qreal RowLayouts::XOf(TextPos pos) const {
  const Row row = RowOf(pos);
  return Layout(row.block, row.piece).lineAt(row.line).cursorToX(Utf16(pos));
}

TextSpan RowLayouts::WordAt(TextPos pos) const {
  // The word as a plain text box's cursor selects it, by the same rule; in a
  // long block on the text around `pos`, taken wider until the word is clear
  // of its ends.
  const std::string_view block = store_.Block(pos.line);
  // A block of one piece is taken whole at once, so the first pass returns. That also covers an
  // empty block, where doubling a reach of 0 would get nowhere.
  for (std::size_t reach = Pieces(pos.line) > 1 ? kWordWindow : block.size();; reach *= 2) {
    const Window window(block, pos.column > reach ? pos.column - reach : 0,
                        std::min(block.size(), pos.column + reach));
    QTextDocument line(window.text);
    QTextCursor word(&line);
    word.setPosition(window.Column(pos.column));
    word.select(QTextCursor::WordUnderCursor);
    const bool whole = window.start == 0 && window.bytes.size() == block.size();
    if (whole || ((window.start == 0 || word.selectionStart() > kWordMargin) &&
                  (window.start + window.bytes.size() == block.size() ||
                   word.selectionEnd() + kWordMargin < window.text.size())))
      return {{pos.line, window.Byte(word.selectionStart())},
              {pos.line, window.Byte(word.selectionEnd())}};
  }
}

// Ends at the next line's start, so the span includes the line break.
TextSpan RowLayouts::WholeLine(std::size_t line) const {
  if (line + 1 < store_.BlockCount()) return {{line, 0}, {line + 1, 0}};
  return {{line, 0}, {line, store_.Block(line).size()}};
}

// `x` comes from the caller and not from `pos`, so repeated moves with the same `x` return to the
// old column after passing through a shorter row.
TextPos RowLayouts::RowsAway(TextPos pos, long rows, qreal x) const {
  const Row row = Moved(RowOf(pos), rows);
  const QTextLine line = Layout(row.block, row.piece).lineAt(row.line);
  return FromUtf16(row.block, row.piece, line.xToCursor(x));
}

}  // namespace brunsvoll
