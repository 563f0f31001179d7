// Completion for the "COM port" entry: whenever it gets the focus, its list
// is refreshed from the ports the system has (/dev/serial/by-id first, then
// Qt's serial port module), the port links in the working folder, and the
// network ports (rfc2217://, socket://) connected before or in the entry. Typing stays
// free; the entry's text is passed on unchanged.
#pragma once

#include <QObject>

class QLineEdit;
class QStringListModel;

namespace brunsvoll {

class PortCompleter : public QObject {
  Q_OBJECT

 public:
  explicit PortCompleter(QLineEdit* edit);
  void Refresh();
  QStringList Names() const;
  // A network port that was connected, offered from now on after the
  // by-id names (the latest first).
  void Remember(const QString& network_port);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QStringListModel* model_;
  QLineEdit* edit_;
  QStringList network_;  // connected network ports, the latest first
};

}  // namespace brunsvoll
