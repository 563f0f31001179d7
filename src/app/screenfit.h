// Windows kept on the screen they are on: the room a screen leaves for
// windows (its available geometry, without panels and docks), and the
// place that keeps a window's frame inside it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace brunsvoll {

// The room on the screen that shows `place`, or on the primary screen; a
// rectangle of `fallback` at the origin when there is no screen.
QRect ScreenRoom(QPoint place, QSize fallback);

// `place` moved as little as keeps a frame of `size` inside `room` (its
// top-left corner wins when it cannot fit).
QPoint Within(QPoint place, QSize size, const QRect& room);

}  // namespace brunsvoll
