// Which port is open: the label beside the status line, the buttons that
// need a port, and "Port > Disconnect".
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "app/Unit1.h"
#include "core/line_settings.h"
#include "core/workspace.h"
#include "serial/connect.h"
#include "ui/names.h"
#include "ui/qtbind.h"

using namespace brunsvoll;

void TForm1::BuildPortMenu() {
  Port1 = menuBar()->addMenu(QStringLiteral("Port"));
  Port1->setObjectName(QStringLiteral("Port1"));
  Disconnect1 = Port1->addAction(QStringLiteral("Disconnect"));
  Disconnect1->setObjectName(QStringLiteral("Disconnect1"));
  // No port is open while the window is built, so the entry starts disabled; ShowConnection
  // enables it later.
  Disconnect1->setEnabled(false);
  OnTrigger(app_, Disconnect1, this, &TForm1::Disconnect1Click);

  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setSizeGripEnabled(false);
  PortLabel1 = new QLabel(QString::fromLatin1(kNoPortOpenText), bar);
  PortLabel1->setObjectName(QStringLiteral("PortLabel1"));
  PortLabel1->setContentsMargins(0, 0, 6, 0);
  // A permanent widget keeps its place at the right end, so a temporary status bar message does
  // not cover it.
  bar->addPermanentWidget(PortLabel1);
}

// The handle alone decides: zero or above counts as open, a negative one as closed. The label, the
// five buttons and the menu entry are all set from that one test, so they agree with each other as
// long as this runs after each change of the handle or of the line settings shown.
void TForm1::ShowConnection() {
  const bool open = workspace::com_handle >= 0;
  PortLabel1->setText(open ? NameToText(OpenPortText(open_port_, line_settings_))
                           : QString::fromLatin1(kNoPortOpenText));
  for (QPushButton* button : {Button3, Button5, Button6, Button7, Button9})
    button->setEnabled(open);
  Disconnect1->setEnabled(open);
}

void TForm1::Disconnect1Click(QObject*) {
  // Acquisition needs the port; its taking ends before the port closes.
  Timer1->stop();
  pending_.Stop();
  Disconnect(Ports(), workspace::com_handle);
  // The handle is read again here, so this has to follow Disconnect.
  ShowConnection();
}
