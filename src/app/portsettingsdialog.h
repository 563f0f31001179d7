// The "Port settings" dialog: the line settings the next "Connect" uses (and
// an open port takes at once). Its fields start from the settings it is
// given; OK is offered only while the rate entry holds a rate.
#pragma once

#include <QDialog>
#include <optional>

#include "core/line_settings.h"

class QComboBox;
class QDialogButtonBox;

namespace brunsvoll {

class PortSettingsDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit PortSettingsDialog(const LineSettings& current, QWidget* parent = nullptr);

  // The settings the fields hold; nothing while the rate is not one.
  std::optional<LineSettings> Settings() const;

  QComboBox* BaudRate;  // the standard rates, and a free entry
  QComboBox* DataBits;
  QComboBox* ParityBox;
  QComboBox* StopBits;
  QComboBox* FlowControlBox;
  QDialogButtonBox* Buttons;

 private:
  void UpdateOk();
};

}  // namespace brunsvoll
