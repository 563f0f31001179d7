#include "app/portcompleter.h"

#include <QCompleter>
#include <QEvent>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QStringListModel>

#include "core/filelayer.h"
#include "core/portnames.h"
#include "ui/names.h"

namespace brunsvoll {

PortCompleter::PortCompleter(QLineEdit* edit) : QObject(edit), model_(new QStringListModel(this)) {
  setObjectName(QStringLiteral("PortCompleter"));
  auto* completer = new QCompleter(model_, edit);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setFilterMode(Qt::MatchContains);
  edit->setCompleter(completer);
  // The list is filled when the entry gets the focus, not at start-up:
  // asking the system for its ports takes longer than showing the window.
  edit->installEventFilter(this);
}

void PortCompleter::Refresh() {
  QStringList names;
  for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
    names << port.systemLocation();
  for (const std::string& name : PortNameCandidates(PosixFiles().CurrentDirectory()))
    names << NameToText(name);
  names.removeDuplicates();
  model_->setStringList(names);
}

QStringList PortCompleter::Names() const { return model_->stringList(); }

bool PortCompleter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) Refresh();
  return QObject::eventFilter(watched, event);
}

}  // namespace brunsvoll
