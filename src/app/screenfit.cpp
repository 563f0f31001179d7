/*
 * Finds the usable area of a screen and clamps a window's position so that its frame stays inside.
 */
#include "app/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace brunsvoll {

QRect ScreenRoom(QPoint place, QSize fallback) {
  QScreen* screen = QGuiApplication::screenAt(place);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), fallback);
}

QPoint Within(QPoint place, QSize size, const QRect& room) {
  // right() is the last pixel inside, hence the + 1: with pixels 0 to 1919, a 400 wide frame
  // starts at 1520 at most.
  const int x = std::max(room.left(), std::min(place.x(), room.right() + 1 - size.width()));
  const int y = std::max(room.top(), std::min(place.y(), room.bottom() + 1 - size.height()));
  return QPoint(x, y);
}

}  // namespace brunsvoll
