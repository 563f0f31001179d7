#include "app/Unit1.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <variant>

#include "app/Unit1_layout.h"
#include "app/portcompleter.h"
#include "core/application.h"
#include "graph/Unit2.h"
#include "ui/controls.h"
#include "ui/names.h"
#include "ui/qtbind.h"

namespace {

QCheckBox* MakeCheckBox(QWidget* parent, const QString& name, const QString& caption, int left,
                        int top, int width, int height) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  c->setGeometry(left, top, width, height);
  return c;
}

// One column of harmonic check boxes: harmonics first..last stand from
// top_first to top_last, evenly spread.
struct HarmonicColumn {
  bool sine;
  int first, last;
  int left;
  int top_first, top_last;
};

constexpr HarmonicColumn kHarmonicColumns[] = {
    {true, 1, 12, 760, 288, 488},  {true, 13, 25, 824, 282, 504},  {true, 26, 38, 888, 282, 504},
    {true, 39, 51, 952, 282, 504}, {true, 52, 64, 1016, 282, 504}, {false, 1, 25, 1076, 10, 481},
    {false, 26, 50, 1144, 8, 481}, {false, 51, 64, 1210, 8, 271},
};

// Sine boxes 49..64 are narrower, to keep clear of the next column; so are
// cosine boxes 37..40.
int HarmonicBoxWidth(bool sine, int k) {
  if (sine && k >= 49) return k <= 51 ? 62 : 57;
  if (!sine && k >= 37 && k <= 40) return 60;
  return 97;
}

QString HarmonicCaption(bool sine, int k) {
  if (sine && k == 63) return QStringLiteral("six 63X");
  const QString function = sine ? QStringLiteral("sin") : QStringLiteral("cos");
  if (k == 1) return function + QStringLiteral(" X");
  return function + QLatin1Char(' ') + QString::number(k) + QLatin1Char('X');
}

}  // namespace

TForm1::TForm1(brunsvoll::Application& app, QWidget* parent) : QMainWindow(parent), app_(app) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Brunsvoll v0.1"));
  QWidget* client = BuildClientArea();
  BuildMenu();
  BuildToolsMenu();
  BuildPortMenu();
  BuildWindowMenu();
  BuildControls(client);
  BuildHarmonicBoxes(client);
  log_ = std::make_unique<brunsvoll::MemoLog>(Memo1, app_.observer());
  app_.AddFlush([this] { log_->Flush(); });
  BindHandlers();
  PlaceFrame(QPoint(0, 0));
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildMenu() {
  // A main window tracks hovering for its dock separators, and repaints
  // itself whole whenever the mouse comes back into it: each time a menu
  // closes over it. This window has no docks.
  setAttribute(Qt::WA_Hover, false);
  File1 = menuBar()->addMenu(QStringLiteral("File"));
  File1->setObjectName(QStringLiteral("File1"));
  Open1 = File1->addAction(QStringLiteral("Open"));
  Open1->setObjectName(QStringLiteral("Open1"));
  Save1 = File1->addAction(QStringLiteral("Save"));
  Save1->setObjectName(QStringLiteral("Save1"));
  Exit1 = File1->addAction(QStringLiteral("Exit"));
  Exit1->setObjectName(QStringLiteral("Exit1"));
  Properties1 = menuBar()->addMenu(QStringLiteral("Properties"));
  Properties1->setObjectName(QStringLiteral("Properties1"));
  Portsettings1 = Properties1->addAction(QStringLiteral("Port settings"));
  Portsettings1->setObjectName(QStringLiteral("Portsettings1"));
  Acquisitioninterval1 = Properties1->addAction(QStringLiteral("Acquisition interval..."));
  Acquisitioninterval1->setObjectName(QStringLiteral("Acquisitioninterval1"));
}

void TForm1::BuildControls(QWidget* client) {
  for (const brunsvoll::ControlLayout& row : brunsvoll::kForm1Controls) {
    QWidget* parent = std::string_view(row.parent) == brunsvoll::kForm1Client
                          ? client
                          : client->findChild<QWidget*>(QString::fromLatin1(row.parent));
    brunsvoll::MakeControl(parent, row);
  }
  FindControls(client);

  new brunsvoll::PortCompleter(Edit4);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(brunsvoll::kStartInterval);
  Timer1->setTimerType(Qt::PreciseTimer);

  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(brunsvoll::LogView::WidgetWidth);
  // The listings' columns and hex dumps line up in a fixed-pitch font.
  Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Image1->stackUnder(Memo1);

  // Explicit groups: Qt's automatic exclusivity looks into nested children,
  // so the window's stage buttons would otherwise see GroupBox1's pair.
  auto* stages = new QButtonGroup(this);
  stages->setObjectName(QStringLiteral("StageButtons"));
  for (int s = 1; s <= 7; ++s) stages->addButton(RadioButton[static_cast<std::size_t>(s)], s);
  auto* conversion = new QButtonGroup(this);
  conversion->setObjectName(QStringLiteral("ConversionTypeButtons"));
  conversion->addButton(RadioButton8);
  conversion->addButton(RadioButton9);

  for (QLabel* hint : {Label11, Label12}) {
    QPalette p = hint->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 255));
    hint->setPalette(p);
    hint->setAutoFillBackground(true);
  }
}

namespace {

template <class W>
W* Child(QWidget* client, const char* name) {
  W* w = client->findChild<W*>(QString::fromLatin1(name));
  Q_ASSERT(w);
  return w;
}

}  // namespace

void TForm1::FindControls(QWidget* c) {
  for (const brunsvoll::Form1Control& row : brunsvoll::kForm1Rows) {
    const char* name = row.layout.name;
    std::visit(
        [&](auto member) {
          if constexpr (std::is_same_v<decltype(member), std::monostate>) {
            // RadioButtonN or CheckBoxN: the number follows the letters.
            const int n = std::atoi(std::strpbrk(name, "0123456789"));
            if (row.layout.kind == brunsvoll::ControlKind::kRadio)
              RadioButton[static_cast<std::size_t>(n)] = Child<QRadioButton>(c, name);
            else
              check_boxes_[static_cast<std::size_t>(n)] = Child<QCheckBox>(c, name);
          } else {
            using Widget = std::remove_pointer_t<std::remove_reference_t<decltype(this->*member)>>;
            this->*member = Child<Widget>(c, name);
          }
        },
        row.member);
  }
}

int TForm1::SineBoxNumber(int k) {
  if (k <= 5) return k + 1;
  if (k <= 61) return k + 14;
  return k - 48;
}

int TForm1::CosineBoxNumber(int k) {
  if (k <= 5) return k + 6;
  if (k <= 61) return k + 70;
  return k - 45;
}

QCheckBox* TForm1::SineBox(int k) const { return CheckBox(SineBoxNumber(k)); }
QCheckBox* TForm1::CosineBox(int k) const { return CheckBox(CosineBoxNumber(k)); }

void TForm1::BuildHarmonicBoxes(QWidget* client) {
  for (const HarmonicColumn& col : kHarmonicColumns) {
    const int rows = col.last - col.first;
    for (int k = col.first; k <= col.last; ++k) {
      const int row = k - col.first;
      const int top = col.top_first + ((col.top_last - col.top_first) * row + rows / 2) / rows;
      const int number = col.sine ? SineBoxNumber(k) : CosineBoxNumber(k);
      check_boxes_[static_cast<std::size_t>(number)] = MakeCheckBox(
          client, QStringLiteral("CheckBox%1").arg(number), HarmonicCaption(col.sine, k), col.left,
          top, HarmonicBoxWidth(col.sine, k), 17);
    }
  }
}

void TForm1::BindHandlers() {
  using brunsvoll::OnClick;
  OnClick(app_, Button1, this, &TForm1::Button1Click);
  OnClick(app_, Button2, this, &TForm1::Button2Click);
  OnClick(app_, Button3, this, &TForm1::Button3Click);
  OnClick(app_, Button4, this, &TForm1::Button4Click);
  OnClick(app_, Button5, this, &TForm1::Button5Click);
  OnClick(app_, Button6, this, &TForm1::Button6Click);
  OnClick(app_, Button7, this, &TForm1::Button7Click);
  OnClick(app_, Button8, this, &TForm1::Button8Click);
  OnClick(app_, Button9, this, &TForm1::Button9Click);
  OnClick(app_, Button11, this, &TForm1::Button11Click);
  OnClick(app_, Button12, this, &TForm1::Button12Click);
  OnClick(app_, Button13, this, &TForm1::Button13Click);
  OnClick(app_, Button14, this, &TForm1::Button14Click);
  OnClick(app_, Button15, this, &TForm1::Button15Click);
  OnClick(app_, Button16, this, &TForm1::Button16Click);
  OnClick(app_, Button17, this, &TForm1::Button17Click);
  OnClick(app_, Button18, this, &TForm1::Button18Click);
  OnClick(app_, Button19, this, &TForm1::Button19Click);
  OnTrigger(app_, Exit1, this, &TForm1::Exit1Click);
  OnClick(app_, Button10, this, &TForm1::Button10Click);
  OnTrigger(app_, Open1, this, &TForm1::Open1Click);
  OnTrigger(app_, Save1, this, &TForm1::Save1Click);
  OnTrigger(app_, Portsettings1, this, &TForm1::Portsettings1Click);
  OnTrigger(app_, Acquisitioninterval1, this, &TForm1::Acquisitioninterval1Click);
  // Each tick runs the "Receive" handler, with the timer as sender.
  OnTimeout(app_, Timer1, this, &TForm1::Button5Click);
}

void TForm1::SetStatus(std::string_view text) {
  // A status may carry a file name, whose bytes need not be UTF-8. The same
  // text again (a tick's "Zero bytes read") leaves the line as it is, so that
  // it is not drawn again.
  const QString shown = brunsvoll::NameToText(text);
  if (shown != Edit2->text()) Edit2->setText(shown);
  if (auto* observer = app_.observer()) observer->Status(text);
}

void TForm1::ErrorMessage(const std::string& text) { app_.MessageBox("Error", text); }

void TForm1::ErrorMessage(const std::string& text, const std::string& detail) {
  if (detail.empty())
    ErrorMessage(text);
  else
    app_.MessageBoxWithDetail("Error", text, detail);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The close box ends the program at once, without the question. While a
  // handler runs (the close box pressed while it waits on the port), the
  // close takes its turn behind it like a press, so that nothing is torn
  // down under a running handler. Once the program is ending, every close
  // goes through.
  if (app_.Busy() && !app_.Terminated()) {
    event->ignore();
    app_.Run(this, [this] {
      app_.Terminate();
      close();
    });
    return;
  }
  event->accept();
  app_.Terminate();
}

void TForm1::Button12Click(QObject*) { log_->Clear(); }

void TForm1::Button18Click(QObject*) {
  // One more graph window per press; earlier ones keep their state. They are
  // the main window's tool windows: in front of it, without a task-bar entry
  // of their own, and gone when it closes; the "Window" menu brings each
  // back to the front.
  Form2 = new TForm2(app_, this);
  PlaceGraphWindow(Form2);
  graph_windows_.emplace_back(Form2);
  Form2->show();
}

void TForm1::Exit1Click(QObject*) {
  if (app_.Confirm("Confirm", "Sure to quit?")) app_.Terminate();
}
