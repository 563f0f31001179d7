// Completion for the "COM port" entry: whenever it gets the focus, its list
// is refreshed from the ports the system has (/dev/serial/by-id first, then
// Qt's serial port module) and the port links in the working folder. Typing stays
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QStringListModel* model_;
};

}  // namespace brunsvoll
