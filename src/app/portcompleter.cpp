#include "app/portcompleter.h"

#include <QCompleter>
#include <QEvent>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QStringListModel>

#include "core/filelayer.h"
#include "core/portnames.h"
#include "net/address.h"
#include "ui/names.h"

namespace brunsvoll {

PortCompleter::PortCompleter(QLineEdit* edit)
    : QObject(edit), model_(new QStringListModel(this)), edit_(edit) {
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
  // The network ports: those connected, and one the entry holds (a kept
  // name), since no system lists them.
  QStringList network = network_;
  if (HasScheme(TextToName(edit_->text()))) network.prepend(edit_->text());
  names << network;
  names.removeDuplicates();
  model_->setStringList(names);
}

QStringList PortCompleter::Names() const { return model_->stringList(); }

void PortCompleter::Remember(const QString& network_port) {
  network_.removeAll(network_port);
  network_.prepend(network_port);
  while (network_.size() > 8) network_.removeLast();
}

bool PortCompleter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) Refresh();
  return QObject::eventFilter(watched, event);
}

}  // namespace brunsvoll
