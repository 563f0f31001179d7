// The rows of the log's view: each block of the line store laid out at the
// view's width and font, wrapped into rows (the lines on screen), and the
// geometry read from those layouts: which row holds a position, the rows
// around a row, where a row stands on screen, and the positions the cursor
// keys reach.
//
// Only the blocks asked for are laid out, each when it is first asked for,
// and a long block only in the pieces asked for (ui/row_pieces.h). The
// layouts are kept in a cache that the look-ups fill: so every look-up is
// const, and the owner says when blocks change (Forget) and when the cache
// may shrink (Trim). A change of the view's width or font, or of wrapping,
// lays every block out again.
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <compare>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "log/linestore.h"

class QAbstractScrollArea;
class QPainter;
class QPalette;

namespace brunsvoll {

// The text between two positions, `from` not after `to`.
struct TextSpan {
  TextPos from, to;
};

class RowLayouts {
 public:
  // The space between the box's frame and its text, as a text document keeps.
  static constexpr int kMargin = 4;

  // A row on screen: a wrapped line of a piece of a block.
  struct Row {
    std::size_t block = 0;
    std::size_t piece = 0;
    int line = 0;
    friend auto operator<=>(const Row&, const Row&) = default;
  };

  // Lays out `store`'s blocks for `view` (its font, its viewport's size).
  RowLayouts(const LineStore& store, const QAbstractScrollArea& view);
  ~RowLayouts();
  RowLayouts(const RowLayouts&) = delete;
  RowLayouts& operator=(const RowLayouts&) = delete;

  const LineStore& store() const { return store_; }

  // The layout of a piece of a block, made when first asked for.
  const QTextLayout& Layout(std::size_t block, std::size_t piece) const;
  void Forget(std::size_t from_block);  // layouts of blocks from here on
  void ForgetBlock(std::size_t block);
  void ForgetAll();
  // Drops the layouts far from the top row once many are kept.
  void Trim(Row top);
  void SetWrapped(bool wrapped);

  qreal RowHeight(Row row) const;
  bool NextRow(Row& row) const;
  bool PreviousRow(Row& row) const;
  Row LastRow() const;
  Row RowOf(TextPos pos) const;
  // The rows a page moves: whole rows of the font that fit on screen.
  int PageRows() const;

  // The top row moved as little as it takes to show `row` whole.
  Row Showing(Row top, Row row) const;
  // `top` made a top row that exists and leaves no room below the last row.
  Row Clamped(Row top) const;
  // The top row `rows` rows further down (up for a negative count).
  Row Scrolled(Row top, long rows) const;
  // The top of `row` on screen under the top row `top`, when it is shown.
  bool RowTop(Row top, Row row, qreal& y) const;
  // The position under `point` on screen, under the top row `top`.
  TextPos HitTest(Row top, QPointF point) const;
  // The cursor's rectangle at `pos` on screen, under the top row `top`,
  // when it is shown.
  std::optional<QRectF> CursorRect(Row top, TextPos pos) const;
  // Draws the rows on screen from `top` down that reach into `clip`,
  // `selection` (a selected line break as a space) in the palette's
  // highlight, and the cursor when given.
  void Draw(QPainter& painter, Row top, TextSpan selection, std::optional<TextPos> cursor,
            const QPalette& palette, const QRect& clip) const;

  // The piece that holds `pos`, and its text (for an input method).
  std::size_t PieceOf(TextPos pos) const;
  QString PieceText(TextPos pos) const;
  bool SamePiece(TextPos a, TextPos b) const {
    return a.line == b.line && PieceOf(a) == PieceOf(b);
  }
  // Columns of the layouts (UTF-16, within the piece) and of the store
  // (bytes, within the block).
  int Utf16(TextPos pos) const;
  TextPos FromUtf16(std::size_t block, std::size_t piece, int column) const;

  // The places the cursor keys reach from `pos`.
  TextPos NextCharacter(TextPos pos) const;
  TextPos PreviousCharacter(TextPos pos) const;
  TextPos NextWord(TextPos pos) const;
  TextPos PreviousWord(TextPos pos) const;
  TextPos RowStart(TextPos pos) const;
  TextPos RowEnd(TextPos pos) const;
  // The position `rows` rows away at `x` across the row.
  TextPos RowsAway(TextPos pos, long rows, qreal x) const;
  qreal XOf(TextPos pos) const;
  // The word at `pos` as a double click selects it (the one just before it
  // when `pos` ends a word), or an empty span at `pos`.
  TextSpan WordAt(TextPos pos) const;
  // Line `line` with its line break, when it has one.
  TextSpan WholeLine(std::size_t line) const;

 private:
  // The row `rows` rows after `row` (before it for a negative count), or
  // the first or last row.
  Row Moved(Row row, long rows) const;
  // The highest top row that still shows `row` whole at the bottom.
  Row TopShowingAtBottom(Row row) const;
  std::size_t Pieces(std::size_t block) const;
  // The byte where the piece starts in its block.
  std::size_t PieceStart(std::size_t block, std::size_t piece) const;
  const QTextLayout& LayoutOf(TextPos pos) const { return Layout(pos.line, PieceOf(pos)); }
  // The piece's end as a UTF-16 column of its layout.
  int PieceLength(std::size_t block, std::size_t piece) const;
  // The word moves where a piece ends inside a word: the move made on the
  // text around `pos`, taken wider until the result is clear of its ends.
  TextPos WordMove(TextPos pos, bool forward) const;
  // Draws the rows of one piece from its line `first` at `y`; returns the
  // height drawn.
  qreal DrawPiece(QPainter& painter, Row from, qreal y, TextSpan selection,
                  std::optional<TextPos> cursor, const QPalette& palette, const QRect& clip) const;

  const LineStore& store_;
  const QAbstractScrollArea& view_;
  QTextOption text_option_;
  bool wrapped_ = true;
  mutable int laid_out_width_ = -1;
  // The layouts by block and piece.
  mutable std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<QTextLayout>> layouts_;
};

}  // namespace brunsvoll
