#include "tools/batch/controls.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <optional>

#include "app/Unit1.h"
#include "graph/Unit2.h"
#include "tools/batch/batch.h"
#include "ui/logview.h"

namespace brunsvoll::batch {
namespace {

struct Described {
  const char* kind;
  std::optional<QString> caption;
};

// The kind and caption of a control a script can name, or nothing for any
// other object (layouts, button groups, Qt's own helpers).
std::optional<Described> Describe(QObject* object) {
  if (auto* window = qobject_cast<QWidget*>(object);
      window && (qobject_cast<TForm1*>(object) || qobject_cast<TForm2*>(object)))
    return Described{"window", window->windowTitle()};
  if (auto* menu = qobject_cast<QMenu*>(object)) return Described{"menu", menu->title()};
  if (auto* item = qobject_cast<QAction*>(object)) return Described{"menuitem", item->text()};
  if (auto* box = qobject_cast<QCheckBox*>(object)) return Described{"checkbox", box->text()};
  if (auto* radio = qobject_cast<QRadioButton*>(object))
    return Described{"radiobutton", radio->text()};
  if (auto* button = qobject_cast<QPushButton*>(object)) return Described{"button", button->text()};
  if (qobject_cast<QLineEdit*>(object)) return Described{"edit", std::nullopt};
  if (auto* label = qobject_cast<QLabel*>(object)) return Described{"label", label->text()};
  if (auto* group = qobject_cast<QGroupBox*>(object)) return Described{"groupbox", group->title()};
  if (qobject_cast<LogView*>(object)) return Described{"log", std::nullopt};
  if (qobject_cast<QTimer*>(object)) return Described{"timer", std::nullopt};
  return std::nullopt;
}

// Lists `object` and what lies under it, in the order of creation. Only
// names that the script's commands find again are listed: a graph window
// inside the main window is listed on its own, under Form2.
void ListUnder(Driver& d, QObject* object, const QString& prefix) {
  const QString name = object->objectName();
  if (!name.isEmpty()) {
    const bool window = qobject_cast<TForm1*>(object) || qobject_cast<TForm2*>(object);
    const std::string listed = ((window ? QString() : prefix) + name).toStdString();
    const std::optional<Described> described = Describe(object);
    if (described && d.Find(listed) == object) {
      std::string line = listed + " " + described->kind;
      if (described->caption && !described->caption->isEmpty())
        line.append(" ").append(described->caption->toStdString());
      ErrorLine("control: ", line);
    }
  }
  for (QObject* child : object->children())
    if (!qobject_cast<TForm2*>(child)) ListUnder(d, child, prefix);
}

}  // namespace

void ListControls(Driver& driver, const std::string& args) {
  if (!args.empty()) throw ScriptError("unexpected text after controls");
  if (Form1) ListUnder(driver, Form1, QString());
  if (Form2) ListUnder(driver, Form2, QStringLiteral("Form2."));
}

}  // namespace brunsvoll::batch
