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
  // The /dev/serial/by-id names first: they follow a USB adapter through a
  // board's reset, where /dev/ttyUSB0 may come back as another name.
  std::vector<std::string> system;
  for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
    system.push_back(TextToName(port.systemLocation()));
  QStringList names;
  for (const std::string& name :
       CompletionNames(PortNameCandidates(PosixFiles().CurrentDirectory()), system))
    names << NameToText(name);
  model_->setStringList(names);
}

QStringList PortCompleter::Names() const { return model_->stringList(); }

bool PortCompleter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) Refresh();
  return QObject::eventFilter(watched, event);
}

}  // namespace brunsvoll
