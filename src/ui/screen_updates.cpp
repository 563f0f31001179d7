#include "ui/screen_updates.h"

#include <QWidget>
#include <cmath>

namespace brunsvoll {

void ScreenUpdates::All() {
  painted_top_.reset();
  viewport_.update();
}

bool ScreenUpdates::Shown() const { return painted_top_ && viewport_.isVisible(); }

void ScreenUpdates::Appended(const RowLayouts& rows, Row top, std::size_t changed) {
  const QRect area = viewport_.rect();
  if (!Shown() || top < *painted_top_) return All();
  // The rows that leave the picture at the top: how far it moves up.
  qreal moved = 0;
  for (Row row = *painted_top_; row != top;) {
    moved += rows.RowHeight(row);
    if (moved >= area.height() || !rows.NextRow(row)) return All();
  }
  // Where the first changed row stood; the rows above it were shown whole.
  qreal changed_y = 0;
  if (!rows.RowTop(*painted_top_, Row{changed, 0, 0}, changed_y)) return All();
  // Only rows standing at whole pixels move as pixels.
  if (moved != std::floor(moved) || changed_y != std::floor(changed_y)) return All();
  const int dy = static_cast<int>(moved);
  const int from = static_cast<int>(changed_y) - dy;
  if (from <= RowLayouts::kMargin) return All();
  // Only the rows that stay move: those above `changed_y`, up into the
  // place of those that leave (the margin above them stays as it is).
  if (dy > 0)
    viewport_.scroll(0, -dy,
                     QRect(0, RowLayouts::kMargin, area.width(),
                           static_cast<int>(changed_y) - RowLayouts::kMargin));
  viewport_.update(0, from, area.width(), area.height() - from);
  painted_top_ = top;
}

void ScreenUpdates::Area(std::optional<QRectF> area) {
  // A cursor is drawn as a filled rectangle that may touch the pixels on
  // either side of a fractional edge.
  if (area) viewport_.update(area->toAlignedRect().adjusted(-1, 0, 1, 0));
}

}  // namespace brunsvoll
