// Creating a window's controls: each has its control name as Qt object name,
// its caption (a group box's title, a text box's text) and its place and size in its parent.
#pragma once

#include <QGroupBox>
#include <QString>
#include <QWidget>
#include <type_traits>

namespace brunsvoll {

template <class W>
W* MakeControl(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
               int height) {
  auto* w = new W(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(left, top, width, height);
  if constexpr (std::is_base_of_v<QGroupBox, W>) {
    w->setTitle(QString::fromLatin1(caption));
  } else if constexpr (requires { w->setPlainText(QString()); }) {
    w->setPlainText(QString::fromLatin1(caption));
  } else {
    w->setText(QString::fromLatin1(caption));
  }
  return w;
}

}  // namespace brunsvoll
