// The serial link: "Connect", "Send", "Send binary", "Receive", acquisition
// and its interval, the received-data test pattern, and which port is open
// (the label beside the status line, the buttons that need a port, and
// "Port > Disconnect").
//
// While acquisition runs, the port's input is taken as it comes, on a thread
// of its own (PendingInput), so that no byte is lost between ticks however
// fast the line runs; each tick lists what has been taken, in reads of up to
// 4096 bytes.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTimer>

#include "app/Unit1.h"
#include "app/portcompleter.h"
#include "app/portwait.h"
#include "core/application.h"
#include "core/failure_reasons.h"
#include "core/file_messages.h"
#include "core/line_settings.h"
#include "core/numtext.h"
#include "core/workspace.h"
#include "net/open_line.h"
#include "net/socket_line.h"
#include "net/tcp.h"
#include "serial/binary_display.h"
#include "serial/capture.h"
#include "serial/reception.h"
#include "serial/testpattern.h"
#include "serial/transmit.h"
#include "ui/names.h"
#include "ui/qtbind.h"

using namespace brunsvoll;

PortLayer& TForm1::Ports() { return ports_ ? *ports_ : PosixPorts(); }

void TForm1::Button4Click(QObject*) {
  // The taking reads the open port, which a successful Connect closes: it
  // stops first and goes on with whichever port is open afterwards. A
  // network port is waited for through the port wait, so the window stays
  // alive meanwhile.
  const std::string name = TextToName(Edit4->text());
  const LineOpening opening = port_.Connect(Ports(), name, line_settings_, Timer1->isActive());
  // A failure leaves an earlier connection, unless it was the port's own
  // reopening.
  ShowConnection();
  WatchLine();
  if (!opening.opened) {
    ErrorMessage(OpenFailureText(opening), OpenFailureDetail(opening, name));
    return;
  }
  if (port_.line().OnNetwork())
    if (auto* completer = Edit4->findChild<PortCompleter*>()) completer->Remember(Edit4->text());
  // A raw network port carries the server's settings, whatever "Port
  // settings" holds.
  const auto* raw = dynamic_cast<const SocketLine*>(&port_.line());
  if (raw && !(line_settings_ == LineSettings{}))
    SetStatus(RawSettingsText(raw->address(), line_settings_));
}

void TForm1::WatchLine() {
  // A network port's loss is seen at once: while nothing else reads it, its
  // descriptor is watched, and what comes is taken ahead (as acquisition
  // takes it) until the read fails. Local ports say their failures when
  // they are read, as they always have.
  const bool watch =
      port_.IsOpen() && !port_.line().LossText(0).empty() && !port_.pending().Taking();
  const int fd = watch ? port_.line().WaitFd() : -1;
  if (line_watch_ && line_watch_->socket() != fd) {
    // Its own signal may be what runs this.
    line_watch_->setEnabled(false);
    line_watch_->deleteLater();
    line_watch_ = nullptr;
  }
  if (fd < 0) return;
  if (!line_watch_) {
    line_watch_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // Off until its handler has run, so that a line whose bytes wait never
    // wakes the event loop again meanwhile.
    connect(line_watch_, &QSocketNotifier::activated, this, [this] {
      line_watch_->setEnabled(false);
      app_.Run(line_watch_, [this] { LineActivated(); });
    });
  }
  line_watch_->setEnabled(port_.pending().Count() < kPendingLimit);
}

void TForm1::LineActivated() {
  PendingInput& pending = port_.pending();
  if (port_.IsOpen() && !pending.Taking()) pending.TakeNow(port_.line());
  if (port_.IsOpen() && pending.Failure() != 0)
    LoseLine(pending.Failure());
  else
    WatchLine();
}

void TForm1::LoseLine(int error) {
  // Said at once, acquisition stopped, and the port left closed as after
  // "Disconnect".
  const std::string why = port_.line().LossText(error);
  Timer1->stop();
  port_.Disconnect();
  ShowConnection();
  WatchLine();
  SetStatus(why);
}

bool TForm1::LostLine(int error) {
  if (!port_.IsOpen() || error == 0 || !port_.line().OnNetwork()) return false;
  LoseLine(error);
  return true;
}

void TForm1::Button3Click(QObject*) {
  const Result<std::size_t> sent = Transmit(port_.line(), workspace::tx_buf, workspace::tx_len);
  StartAnswer(sent.value);
  SetStatus(TransmittedText(sent.value));
  LostLine(sent.error);
}

void TForm1::StartAnswer(std::size_t sent) {
  KeepTransmission(std::span(workspace::tx_buf.data(), sent), workspace::sent_copy,
                   workspace::sent_len, workspace::answer_len);
  workspace::answer_overruns = 0;
  dump_grid_.Restart();
}

void TForm1::Button9Click(QObject*) {
  const Result<std::size_t> read =
      LoadBinaryFile(app_.files(), TextToName(Edit3->text()), workspace::tx_buf);
  if (!read) {
    ErrorMessage(kFileOpenErrorText, FileFailureDetail(read.error));
    return;
  }
  const auto count = static_cast<std::int32_t>(read.value);
  const Result<std::size_t> sent = Transmit(port_.line(), workspace::tx_buf, count);
  StartAnswer(sent.value);
  SetStatus(SentBinaryText(read.value, sent.value));
  LostLine(sent.error);
}

void TForm1::Button5Click(QObject* Sender) {
  if (Sender == Timer1) {
    ListTakenInput();
    return;
  }
  // "Receive" reads the port itself, after what was taken ahead; the taking
  // pauses meanwhile, so that the bytes stay in their order.
  PendingInput& pending = port_.pending();
  pending.Stop();
  const Reception reception = Receive(port_.line(), pending, workspace::rx_buf, workspace::rx_hex);
  if (Timer1->isActive()) pending.Start(port_.line());
  ShowReception(reception);
  WatchLine();
}

void TForm1::ListTakenInput() {
  // Without the taking (acquisition stopped, a tick still due, or the port
  // failed) the tick takes what the port holds now itself.
  PendingInput& pending = port_.pending();
  if (!pending.Taking()) pending.TakeNow(port_.line());
  // What has come by now is this tick's; what comes while it is listed
  // waits for the next one.
  std::size_t left = pending.Count();
  EventLoopPortWait* const live = EventLoopPortWait::OfThisThread();
  auto answered = std::chrono::steady_clock::now();
  for (;;) {
    const Reception reception = TakeReception(pending, workspace::rx_buf, workspace::rx_hex);
    ShowReception(reception);
    left -= std::min(left, reception.count);
    if (left == 0 || reception.outcome != ReceiveOutcome::kReceived || !port_.IsOpen()) return;
    // A long listing lets the windows answer every 10 ms, as a wait does.
    if (live && std::chrono::steady_clock::now() - answered >= std::chrono::milliseconds(10)) {
      live->Answer();
      answered = std::chrono::steady_clock::now();
    }
  }
}

void TForm1::ShowReception(Reception reception) {
  reception.overruns = port_.lost_input().Since(port_.line());
  workspace::answer_overruns += reception.overruns;
  SetStatus(ReceptionStatus(reception));
  if (reception.outcome == ReceiveOutcome::kFailed && LostLine(reception.error)) return;
  if (reception.outcome != ReceiveOutcome::kReceived) return;
  KeepReception(std::span(workspace::rx_buf.data(), reception.count), workspace::answer_buf,
                workspace::answer_len);
  if (CheckBox(1)->isChecked()) log_->Clear();
  // A reception that continues the answer continues its dump's grid.
  for (const std::string& line :
       ReceptionListing(std::span(workspace::rx_buf.data(), reception.count), dump_grid_.Start()))
    log_->Append(line);
  dump_grid_.Advance(reception.count);
}

void TForm1::Button6Click(QObject*) {
  // Starting a running timer would restart its interval.
  if (Timer1->isActive()) return;
  Timer1->start();
  port_.pending().Start(port_.line());
  WatchLine();
}

void TForm1::Button7Click(QObject*) {
  Timer1->stop();
  // What was taken stays for "Receive" or the next acquisition.
  port_.pending().Stop();
  WatchLine();
}

void TForm1::Acquisitioninterval1Click(QObject*) {
  const std::optional<std::string> entered =
      app_.EnterText(kIntervalCaption, kIntervalPrompt, IntToStr(Timer1->interval()));
  if (!entered) return;
  // A text the parser refuses throws here, before anything changes.
  const std::int32_t interval = StrToInt(*entered);
  if (interval < kMinInterval || interval > kMaxInterval) {
    ErrorMessage(kIntervalErrorText);
    return;
  }
  // A running timer starts its new interval now.
  Timer1->setInterval(interval);
  SetStatus(IntervalSetText(interval));
}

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
  if (port_.IsOpen()) {
    // The line's answers to new settings come in with its input: the taking
    // pauses meanwhile.
    port_.pending().Stop();
    const ApplyResult applied = port_.line().Apply(*chosen);
    if (Timer1->isActive()) port_.pending().Start(port_.line());
    if (ConnectionLost(applied.error) && LostLine(applied.error)) return;
    if (applied.error != 0) {
      ErrorMessage(kPortSettingsRefusedText, port_.line().ApplyFailureDetail(applied, *chosen));
      return;
    }
  }
  line_settings_ = *chosen;
  if (port_.IsOpen()) ShowConnection();
}

void TForm1::BuildPortMenu() {
  Port1 = menuBar()->addMenu(QStringLiteral("Port"));
  Port1->setObjectName(QStringLiteral("Port1"));
  Disconnect1 = Port1->addAction(QStringLiteral("Disconnect"));
  Disconnect1->setObjectName(QStringLiteral("Disconnect1"));
  Disconnect1->setEnabled(false);
  OnTrigger(app_, Disconnect1, this, &TForm1::Disconnect1Click);

  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setSizeGripEnabled(false);
  PortLabel1 = new QLabel(QString::fromLatin1(kNoPortOpenText), bar);
  PortLabel1->setObjectName(QStringLiteral("PortLabel1"));
  PortLabel1->setContentsMargins(0, 0, 6, 0);
  bar->addPermanentWidget(PortLabel1);
}

void TForm1::ShowConnection() {
  const bool open = port_.IsOpen();
  // A raw network port's settings are the server's.
  const bool own_settings = !open || port_.line().Settings().has_value();
  PortLabel1->setText(!open          ? QString::fromLatin1(kNoPortOpenText)
                      : own_settings ? NameToText(OpenPortText(port_.name(), line_settings_))
                                     : NameToText(port_.name() + " \u00b7 the server's settings"));
  for (QPushButton* button : {Button3, Button5, Button6, Button7, Button9})
    button->setEnabled(open);
  Disconnect1->setEnabled(open);
}

void TForm1::Disconnect1Click(QObject*) {
  // Acquisition needs the port; its taking ends before the port closes.
  Timer1->stop();
  const bool was_open = port_.IsOpen();
  port_.Disconnect();
  ShowConnection();
  WatchLine();
  if (was_open) SetStatus(port_.name() + " closed");
}
