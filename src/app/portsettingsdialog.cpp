/*
 * Shows line settings in a form and reads them back from it. The constructor turns each setting
 * into a list position and Settings() turns positions back, so both must keep the same offsets and
 * item orders. The baud rate is the exception: it travels as text, and a change of it runs
 * UpdateOk, which asks Settings() whether OK may be pressed.
 */
#include "app/portsettingsdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace brunsvoll {
namespace {

// `current` is a position in `items`, not the setting's value; `parent` owns the box.
QComboBox* Choices(QWidget* parent, const char* name, const QStringList& items, int current) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->addItems(items);
  box->setCurrentIndex(current);
  return box;
}

}  // namespace

PortSettingsDialog::PortSettingsDialog(const LineSettings& current, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("PortSettingsDialog"));
  setWindowTitle(QStringLiteral("Port settings"));
  setModal(true);

  BaudRate = new QComboBox(this);
  BaudRate->setObjectName(QStringLiteral("BaudRate"));
  BaudRate->setEditable(true);
  BaudRate->setInsertPolicy(QComboBox::NoInsert);
  for (const std::uint32_t baud : kStandardBauds) BaudRate->addItem(QString::number(baud));
  BaudRate->setCurrentText(QString::number(current.baud));
  // The validator limits typing to seven digits; an empty entry passes it, so the rate itself is
  // judged by ParseBaud in Settings().
  BaudRate->lineEdit()->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), this));

  // The lists start at 5 data bits and 1 stop bit: 8 data bits is position 3, and Settings() adds
  // the 5 again. The parity and flow items must stand in the order of their enums' values, as the
  // position is cast.
  DataBits = Choices(this, "DataBits", {"5", "6", "7", "8"}, current.data_bits - 5);
  ParityBox = Choices(this, "Parity", {"None", "Odd", "Even"}, static_cast<int>(current.parity));
  StopBits = Choices(this, "StopBits", {"1", "2"}, current.stop_bits - 1);
  FlowControlBox =
      Choices(this, "FlowControl", {"None", "RTS/CTS", "XON/XOFF"}, static_cast<int>(current.flow));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Baud rate"), BaudRate);
  form->addRow(QStringLiteral("Data bits"), DataBits);
  form->addRow(QStringLiteral("Parity"), ParityBox);
  form->addRow(QStringLiteral("Stop bits"), StopBits);
  form->addRow(QStringLiteral("Flow control"), FlowControlBox);
  auto* hint = new QLabel(
      QStringLiteral("Another rate can be typed, from %1 to %2 baud.").arg(kMinBaud).arg(kMaxBaud),
      this);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(hint);
  layout->addWidget(Buttons);

  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(BaudRate, &QComboBox::currentTextChanged, this, [this] { UpdateOk(); });
  connect(BaudRate, &QComboBox::editTextChanged, this, [this] { UpdateOk(); });
  // The rate was filled in before the signals were connected, so the button's first state is set
  // here.
  UpdateOk();
}

std::optional<LineSettings> PortSettingsDialog::Settings() const {
  const std::optional<std::uint32_t> baud = ParseBaud(BaudRate->currentText().toStdString());
  if (!baud) return std::nullopt;
  LineSettings s;
  s.baud = *baud;
  s.data_bits = DataBits->currentIndex() + 5;
  s.parity = static_cast<Parity>(ParityBox->currentIndex());
  s.stop_bits = StopBits->currentIndex() + 1;
  s.flow = static_cast<FlowControl>(FlowControlBox->currentIndex());
  return s;
}

void PortSettingsDialog::UpdateOk() {
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(Settings().has_value());
}

}  // namespace brunsvoll
