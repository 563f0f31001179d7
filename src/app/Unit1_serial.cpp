// The serial link: "Connect", "Send", "Send binary", "Receive", acquisition,
// and the received-data test pattern.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/Unit1.h"
#include "core/application.h"
#include "core/failure_reasons.h"
#include "core/file_messages.h"
#include "core/workspace.h"
#include "serial/binary_display.h"
#include "serial/capture.h"
#include "serial/connect.h"
#include "serial/reception.h"
#include "serial/testpattern.h"
#include "serial/transmit.h"
#include "ui/names.h"

using namespace brunsvoll;

PortLayer& TForm1::Ports() { return ports_ ? *ports_ : PosixPorts(); }

void TForm1::Button4Click(QObject*) {
  const std::string name = TextToName(Edit4->text());
  const ConnectResult result =
      Connect(Ports(), name, line_settings_, workspace::com_handle, workspace::com_dcb);
  if (!result.failed) open_port_ = name;
  // A failure leaves an earlier connection, unless it was the port's own
  // reopening.
  ShowConnection();
  if (result.failed)
    ErrorMessage(ConnectFailureText(*result.failed),
                 ConnectFailureDetail(result, name, workspace::com_handle));
}

void TForm1::Button3Click(QObject*) {
  const std::size_t sent =
      Transmit(Ports(), workspace::com_handle, workspace::tx_buf, workspace::tx_len).value;
  KeepTransmission(std::span(workspace::tx_buf.data(), sent), workspace::sent_copy,
                   workspace::sent_len, workspace::answer_len);
  SetStatus(TransmittedText(sent));
}

void TForm1::Button9Click(QObject*) {
  const Result<std::size_t> read =
      LoadBinaryFile(app_.files(), TextToName(Edit3->text()), workspace::tx_buf);
  if (!read) {
    ErrorMessage(kFileOpenErrorText, FileFailureDetail(read.error));
    return;
  }
  const auto count = static_cast<std::int32_t>(read.value);
  const std::size_t sent = Transmit(Ports(), workspace::com_handle, workspace::tx_buf, count).value;
  KeepTransmission(std::span(workspace::tx_buf.data(), sent), workspace::sent_copy,
                   workspace::sent_len, workspace::answer_len);
  SetStatus(SentBinaryText(read.value, sent));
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

void TForm1::Button10Click(QObject*) {
  // The file "Send binary" sends, listed as a reception is; the workspace
  // stays as it is.
  const std::string name = TextToName(Edit3->text());
  const Result<BinaryFileHead> head = ReadBinaryFileHead(app_.files(), name);
  if (!head) {
    ErrorMessage(kFileOpenErrorText, FileFailureDetail(head.error));
    return;
  }
  SetStatus(BinaryDisplayedText(head.value.bytes.size(), head.value.size, name));
  for (const std::string& line : ReceptionListing(head.value.bytes)) log_->Append(line);
}

void TForm1::Portsettings1Click(QObject*) {
  const std::optional<LineSettings> chosen = app_.PortSettings(line_settings_);
  if (!chosen) return;
  // An open port takes the settings at once, or keeps its own and the
  // dialog's settings stay what the port has.
  if (workspace::com_handle >= 0) {
    const ApplyResult applied =
        ApplyLineSettings(Ports(), workspace::com_handle, *chosen, workspace::com_dcb);
    if (applied.error != 0) {
      ErrorMessage(kPortSettingsRefusedText, ApplyFailureDetail(applied, *chosen));
      return;
    }
  }
  line_settings_ = *chosen;
  if (workspace::com_handle >= 0) ShowConnection();
}
