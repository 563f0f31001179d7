/*
 * Builds the context menu from labels, standard keys and LogView member functions, reading the
 * enabled states once, so an open menu does not follow later changes to the selection, the undo
 * history or the clipboard.
 */
#include "ui/logview_menu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>

#include "ui/logview.h"

namespace brunsvoll {

QMenu* LogViewContextMenu(LogView& view) {
  auto* menu = new QMenu(&view);
  const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled,
                       void (LogView::*action)()) {
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    // Text after a tab is shown in the menu's shortcut column. The action itself gets no shortcut,
    // so it does not compete with the view's own handling of the key.
    QAction* a = menu->addAction(shortcut.isEmpty() ? text : text + QLatin1Char('\t') + shortcut);
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, &view, action);
  };
  const bool editable = !view.isReadOnly();
  add(LogView::tr("&Undo"), QKeySequence::Undo, editable && view.store().CanUndo(), &LogView::undo);
  add(LogView::tr("&Redo"), QKeySequence::Redo, editable && view.store().CanRedo(), &LogView::redo);
  menu->addSeparator();
  add(LogView::tr("Cu&t"), QKeySequence::Cut, editable && view.hasSelection(), &LogView::cut);
  add(LogView::tr("&Copy"), QKeySequence::Copy, view.hasSelection(), &LogView::copy);
  // The clipboard may have no data to give, so the pointer is tested before it is asked for text.
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  add(LogView::tr("&Paste"), QKeySequence::Paste, editable && mime && mime->hasText(),
      &LogView::paste);
  QAction* erase = menu->addAction(LogView::tr("Delete"));
  erase->setEnabled(editable && view.hasSelection());
  // Nothing typed over the selection: it goes.
  QObject::connect(erase, &QAction::triggered, &view, [&view] { view.insertPlainText({}); });
  menu->addSeparator();
  add(LogView::tr("Select All"), QKeySequence::SelectAll, true, &LogView::selectAll);
  return menu;
}

}  // namespace brunsvoll
