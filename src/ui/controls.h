// Creating a window's controls: each has its control name as Qt object name,
// its caption (a group box's title, a text box's text) and its place and size
// in its parent (a place only, for a control that sizes itself).
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <type_traits>

#include "ui/layout.h"
#include "ui/logview.h"

namespace brunsvoll {

template <class W>
W* MakeControl(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
               int height) {
  auto* w = new W(parent);
  w->setObjectName(QString::fromLatin1(name));
  if (width == kAutoSize)
    w->move(left, top);
  else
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

// The control of a layout row, made in `parent`. Buttons never become the
// window's default button; a label of automatic size fits its caption.
inline QWidget* MakeControl(QWidget* parent, const ControlLayout& c) {
  const auto& [name, kind, text, left, top, width, height, parent_name, enabled, checked] = c;
  QWidget* w = nullptr;
  switch (kind) {
    case ControlKind::kButton: {
      auto* b = MakeControl<QPushButton>(parent, name, text, left, top, width, height);
      b->setAutoDefault(false);
      w = b;
      break;
    }
    case ControlKind::kEdit:
      w = MakeControl<QLineEdit>(parent, name, text, left, top, width, height);
      break;
    case ControlKind::kLabel:
    case ControlKind::kImage:
      w = MakeControl<QLabel>(parent, name, text, left, top, width, height);
      if (width == kAutoSize) w->adjustSize();
      break;
    case ControlKind::kCheck:
      w = MakeControl<QCheckBox>(parent, name, text, left, top, width, height);
      break;
    case ControlKind::kRadio:
      w = MakeControl<QRadioButton>(parent, name, text, left, top, width, height);
      break;
    case ControlKind::kGroup:
      w = MakeControl<QGroupBox>(parent, name, text, left, top, width, height);
      break;
    case ControlKind::kMemo:
      w = MakeControl<LogView>(parent, name, text, left, top, width, height);
      break;
  }
  w->setEnabled(enabled);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setChecked(checked);
  return w;
}

}  // namespace brunsvoll
