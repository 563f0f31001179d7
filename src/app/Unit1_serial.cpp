// The serial link: "Connect", "Send", "Send binary", "Receive", acquisition,
// and the received-data test pattern.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/Unit1.h"
#include "core/application.h"
#include "core/file_messages.h"
#include "core/workspace.h"
#include "fft/board_check.h"
#include "serial/connect.h"
#include "serial/reception.h"
#include "serial/testpattern.h"
#include "serial/transmit.h"
#include "ui/names.h"

using namespace brunsvoll;

PortLayer& TForm1::Ports() { return ports_ ? *ports_ : PosixPorts(); }

void TForm1::Button4Click(QObject*) {
  const std::optional<ConnectStep> failed =
      Connect(Ports(), TextToName(Edit4->text()), workspace::com_handle, workspace::com_dcb);
  if (failed) {
    ErrorMessage(ConnectFailureText(*failed));
    return;
  }
  for (QPushButton* button : {Button3, Button5, Button6, Button7, Button9})
    button->setEnabled(true);
}

void TForm1::Button3Click(QObject*) {
  const std::size_t sent =
      Transmit(Ports(), workspace::com_handle, workspace::tx_buf, workspace::tx_len);
  KeepTransmission(std::span(workspace::tx_buf.data(), sent), workspace::sent_copy,
                   workspace::sent_len, workspace::answer_len);
  SetStatus(TransmittedText(sent));
}

void TForm1::Button9Click(QObject*) {
  const std::optional<std::size_t> read =
      LoadBinaryFile(app_.files(), TextToName(Edit3->text()), workspace::tx_buf);
  if (!read) {
    ErrorMessage(kFileOpenErrorText);
    return;
  }
  const std::size_t sent =
      Transmit(Ports(), workspace::com_handle, workspace::tx_buf, static_cast<std::int32_t>(*read));
  KeepTransmission(std::span(workspace::tx_buf.data(), sent), workspace::sent_copy,
                   workspace::sent_len, workspace::answer_len);
  SetStatus(SentBinaryText(*read, sent));
}

void TForm1::Button5Click(QObject*) {
  const Reception reception =
      Receive(Ports(), workspace::com_handle, workspace::rx_buf, workspace::rx_hex);
  SetStatus(ReceptionStatus(reception));
  if (reception.outcome != ReceiveOutcome::kReceived) return;
  KeepReception(std::span(workspace::rx_buf.data(), reception.count), workspace::answer_buf,
                workspace::answer_len);
  if (CheckBox(1)->isChecked()) log_->Clear();
  for (const std::string& line :
       ReceptionListing(std::span(workspace::rx_buf.data(), reception.count)))
    log_->Append(line);
}

void TForm1::Button6Click(QObject*) {
  // Starting a running timer would restart its interval.
  if (!Timer1->isActive()) Timer1->start();
}

void TForm1::Button7Click(QObject*) { Timer1->stop(); }

void TForm1::Button19Click(QObject*) {
  WriteTestPattern(workspace::rx_hex);
  for (const std::string& line : TestPatternListing(workspace::rx_hex)) log_->Append(line);
}
