// What of the log view's picture a change has to paint again, so that a
// change costs the pixels it changes.
//
// The picture shows the rows from the top row of its last paint. Most
// changes (an edit, a move of the cursor or the selection, a scroll, another
// size, font or palette) paint it all again. Lines appended at the end while
// the view follows them move the picture's pixels up by the rows that leave
// it at the top, and paint only the rows from the first one that changed
// down: a tick that lists a few lines paints those lines, not the screen. A
// cursor that blinks, or shows and hides with the focus, paints its own
// rectangle.
//
// Qt moves what it still has to paint along with the pixels it scrolls, and
// scrolls nothing it has yet to paint, so a picture that is half painted
// when lines arrive comes out whole.
#pragma once

#include <QRectF>
#include <cstddef>
#include <optional>

#include "ui/row_layouts.h"

class QWidget;

namespace brunsvoll {

class ScreenUpdates {
 public:
  using Row = RowLayouts::Row;

  // Updates of `viewport`, the widget the rows are painted on.
  explicit ScreenUpdates(QWidget& viewport) : viewport_(viewport) {}

  // The whole picture is to be painted again.
  void All();
  // A paint has drawn the rows from `top`.
  void Painted(Row top) { painted_top_ = top; }
  // Whether the picture is on screen as a paint left it, with nothing due
  // as a whole: only then can appended lines move it.
  bool Shown() const;
  // Lines were appended at the end: blocks from `changed` on are new or
  // changed, every block before it is as it was, and `top` is the top row
  // the view now shows (as `rows` lay it out). Only when Shown().
  void Appended(const RowLayouts& rows, Row top, std::size_t changed);
  // Only what lies in `area` (on the viewport) changed, when given.
  void Area(std::optional<QRectF> area);

 private:
  QWidget& viewport_;
  std::optional<Row> painted_top_;  // none while the whole picture is due
};

}  // namespace brunsvoll
