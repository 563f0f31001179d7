/*
 * Compares a window's live widgets with a table of expected rows, one row at a time. Each row's
 * name finds its widget, whose class, text, place, size, parent and state are then compared. A
 * mismatch is recorded and checking goes on, but a name that finds no widget ends the whole check.
 */
#include "layout_table.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>

#include "ui/logview.h"

namespace brunsvoll::testing {
namespace {

bool IsKind(QObject* o, Kind kind) {
  switch (kind) {
    case Kind::kButton:
      return qobject_cast<QPushButton*>(o);
    case Kind::kEdit:
      return qobject_cast<QLineEdit*>(o);
    case Kind::kLabel:
    case Kind::kImage:
      return qobject_cast<QLabel*>(o);
    case Kind::kCheck:
      return qobject_cast<QCheckBox*>(o);
    case Kind::kRadio:
      return qobject_cast<QRadioButton*>(o);
    case Kind::kGroup:
      return qobject_cast<QGroupBox*>(o);
    case Kind::kMemo:
      return qobject_cast<LogView*>(o);
  }
  return false;
}

// The QAbstractButton cast covers push buttons, check boxes and radio buttons alike; a widget of
// no listed class gives an empty string.
QString Text(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* m = qobject_cast<LogView*>(w)) return m->toPlainText();
  return {};
}

}  // namespace

void ExpectLaidOut(QWidget* window, QWidget* area, const char* area_name,
                   std::span<const Control> controls) {
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    auto* w = window->findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsKind(w, c.kind));
    EXPECT_EQ(Text(w).toStdString(), c.text);
    EXPECT_EQ(w->pos(), QPoint(c.left, c.top));
    // kAuto in the width leaves the height unchecked too.
    if (c.width != kAuto) {
      EXPECT_EQ(w->size(), QSize(c.width, c.height));
    }
    // The std::string makes this compare characters, not pointers. findChild looks only below the
    // window, so `area` is passed in rather than searched for.
    QWidget* parent = std::string(c.parent) == area_name
                          ? area
                          : window->findChild<QWidget*>(QString::fromLatin1(c.parent));
    EXPECT_EQ(w->parentWidget(), parent);
    EXPECT_EQ(w->isEnabled(), c.enabled);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_EQ(b->isChecked(), c.checked);
    }
  }
}

}  // namespace brunsvoll::testing
