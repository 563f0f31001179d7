#include "app/Unit1.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/portcompleter.h"
#include "core/application.h"
#include "graph/Unit2.h"
#include "ui/controls.h"
#include "ui/qtbind.h"

namespace {

using brunsvoll::MakeControl;

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width, int height, bool enabled = true) {
  auto* b = MakeControl<QPushButton>(parent, name, caption, left, top, width, height);
  b->setEnabled(enabled);
  b->setAutoDefault(false);
  return b;
}

// Labels size themselves to their caption.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top) {
  auto* l = new QLabel(QString::fromLatin1(caption), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->move(left, top);
  l->adjustSize();
  return l;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& name, const QString& caption, int left,
                        int top, int width, int height) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  c->setGeometry(left, top, width, height);
  return c;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width, int height, bool checked = false) {
  auto* r = MakeControl<QRadioButton>(parent, name, caption, left, top, width, height);
  r->setChecked(checked);
  return r;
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
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("Form1Client"));
  client->setFixedSize(1387, 657);
  setCentralWidget(client);
  BuildMenu();
  BuildControls(client);
  BuildHarmonicBoxes(client);
  log_ = std::make_unique<brunsvoll::MemoLog>(Memo1, app_.observer());
  app_.AddFlush([this] { log_->Flush(); });
  BindHandlers();
  move(0, 0);
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildMenu() {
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
}

void TForm1::BuildControls(QWidget* c) {
  // File and port controls.
  Label1 = MakeLabel(c, "Label1", "asm file", 26, 24);
  Edit1 = MakeControl<QLineEdit>(c, "Edit1", "D:\\temp\\quandor\\MIPS\\src\\test01.asm", 68, 21,
                                 310, 21);
  Button1 = MakeButton(c, "Button1", "Open", 392, 19, 75, 25);
  Button2 = MakeButton(c, "Button2", "Convert to bin", 488, 19, 97, 25);
  Button3 = MakeButton(c, "Button3", "Send", 591, 19, 92, 25, false);
  Label2 = MakeLabel(c, "Label2", "bin file", 26, 51);
  Edit3 = MakeControl<QLineEdit>(c, "Edit3", "D:\\temp\\quandor\\MIPS\\src\\test01.bin", 68, 48,
                                 310, 21);
  Button8 = MakeButton(c, "Button8", "Open", 392, 50, 75, 25);
  Button9 = MakeButton(c, "Button9", "Send binary", 488, 50, 97, 25, false);
  Button10 = MakeButton(c, "Button10", "Display binary", 591, 50, 92, 25);
  Label3 = MakeLabel(c, "Label3", "COM port", 13, 78);
  Edit4 = MakeControl<QLineEdit>(c, "Edit4", "COM7", 68, 75, 121, 21);
  new brunsvoll::PortCompleter(Edit4);
  Button4 = MakeButton(c, "Button4", "Connect", 216, 75, 75, 25);

  // Reception and acquisition.
  Button5 = MakeButton(c, "Button5", "Receive", 752, 19, 75, 25, false);
  Button6 = MakeButton(c, "Button6", "Start Acq", 752, 50, 75, 25, false);
  Button7 = MakeButton(c, "Button7", "Stop Acq", 833, 19, 75, 25, false);
  check_boxes_[1] =
      MakeCheckBox(c, QStringLiteral("CheckBox1"), QStringLiteral("Erase data"), 840, 58, 81, 17);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  Timer1->setTimerType(Qt::PreciseTimer);

  // The picture box lies inside the log's area, beneath it.
  Image1 = new QLabel(c);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(312, 304, 105, 105);

  // Log, status line and window actions.
  Memo1 = MakeControl<QPlainTextEdit>(c, "Memo1", "\n", 26, 106, 695, 516);  // one empty line
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->document()->setUndoRedoEnabled(false);
  Image1->stackUnder(Memo1);
  Edit2 = MakeControl<QLineEdit>(c, "Edit2", "", 8, 628, 1026, 21);
  Button12 = MakeButton(c, "Button12", "Clear lines", 927, 50, 105, 25);
  Button18 = MakeButton(c, "Button18", "Graphical view", 928, 81, 98, 25);
  Button19 = MakeButton(c, "Button19", "Test", 943, 112, 75, 25);

  // Twiddles, butterfly and 8-point.
  Button11 = MakeButton(c, "Button11", "Calculate Twiddles", 928, 19, 105, 25);
  Edit5 = MakeControl<QLineEdit>(c, "Edit5", "111", 751, 106, 82, 21);
  Label4 = MakeLabel(c, "Label4", " re1", 849, 109);
  Edit6 = MakeControl<QLineEdit>(c, "Edit6", "11", 751, 128, 82, 21);
  Label5 = MakeLabel(c, "Label5", " im1", 850, 131);
  Edit7 = MakeControl<QLineEdit>(c, "Edit7", "191", 751, 152, 82, 21);
  Label6 = MakeLabel(c, "Label6", " re2", 850, 155);
  Edit8 = MakeControl<QLineEdit>(c, "Edit8", "91", 751, 176, 82, 21);
  Label7 = MakeLabel(c, "Label7", " im2", 850, 179);
  Edit9 = MakeControl<QLineEdit>(c, "Edit9", "0", 751, 200, 82, 21);
  Label8 = MakeLabel(c, "Label8", " twr", 849, 203);
  Edit10 = MakeControl<QLineEdit>(c, "Edit10", "1FFF", 751, 224, 82, 21);
  Label9 = MakeLabel(c, "Label9", " twi", 850, 222);
  Button13 = MakeButton(c, "Button13", "Calculate butterfly", 751, 251, 123, 25);
  Button17 = MakeButton(c, "Button17", "Calculate 8-point FFT", 880, 251, 146, 25);

  // The 128-point workbench.
  check_boxes_[13] = MakeCheckBox(c, QStringLiteral("CheckBox13"), QStringLiteral("Constant level"),
                                  1089, 507, 97, 17);
  check_boxes_[132] =
      MakeCheckBox(c, QStringLiteral("CheckBox132"), QStringLiteral("18 bit"), 1241, 518, 97, 17);
  Label10 = MakeLabel(c, "Label10", "Normalization", 1243, 541);
  Edit11 = MakeControl<QLineEdit>(c, "Edit11", "1", 1322, 538, 27, 21);
  GroupBox1 = MakeControl<QGroupBox>(c, "GroupBox1", "Conversion type", 1273, 560, 106, 75);
  RadioButton8 = MakeRadio(GroupBox1, "RadioButton8", "FFT", 19, 24, 46, 17, true);
  RadioButton9 = MakeRadio(GroupBox1, "RadioButton9", "IFFT", 16, 47, 57, 17);
  // A frame only: the stage buttons are the window's own children, laid over
  // it, so they form one exclusive group apart from GroupBox1's pair.
  RadioGroup1 =
      MakeControl<QGroupBox>(c, "RadioGroup1", "Stage to be displayed", 751, 527, 186, 96);
  RadioButton[1] = MakeRadio(c, "RadioButton1", "Stage1", 756, 544, 113, 17);
  RadioButton[2] = MakeRadio(c, "RadioButton2", "Stage2", 756, 560, 113, 17);
  RadioButton[3] = MakeRadio(c, "RadioButton3", "Stage3", 756, 576, 113, 17);
  RadioButton[4] = MakeRadio(c, "RadioButton4", "Stage4", 756, 592, 113, 17);
  RadioButton[5] = MakeRadio(c, "RadioButton5", "Stage5", 863, 544, 57, 17);
  RadioButton[6] = MakeRadio(c, "RadioButton6", "Stage6", 863, 560, 58, 17);
  RadioButton[7] = MakeRadio(c, "RadioButton7", "Stage7", 863, 576, 58, 17, true);
  // Explicit groups: Qt's automatic exclusivity looks into nested children,
  // so the window's stage buttons would otherwise see GroupBox1's pair.
  auto* stages = new QButtonGroup(this);
  stages->setObjectName(QStringLiteral("StageButtons"));
  for (int s = 1; s <= 7; ++s) stages->addButton(RadioButton[s], s);
  auto* conversion = new QButtonGroup(this);
  conversion->setObjectName(QStringLiteral("ConversionTypeButtons"));
  conversion->addButton(RadioButton8);
  conversion->addButton(RadioButton9);
  check_boxes_[12] = MakeCheckBox(c, QStringLiteral("CheckBox12"), QStringLiteral("Round result"),
                                  943, 544, 97, 17);
  Button16 = MakeButton(c, "Button16", "Generate input for FFT/IFFT", 1046, 556, 176, 25);
  Button15 = MakeButton(c, "Button15", "Calculate FFT/IFFT/Input for IFFT", 1046, 587, 176, 25);
  Button14 = MakeButton(c, "Button14", "Generate sinX/cosX combination", 1046, 530, 176, 25);
  Label11 = MakeLabel(c, "Label11", "FFT must be calculated", 1076, 618);
  Label12 = MakeLabel(c, "Label12", "prior to IFFT", 1099, 637);
  for (QLabel* hint : {Label11, Label12}) {
    QPalette p = hint->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 255));
    hint->setPalette(p);
    hint->setAutoFillBackground(true);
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
  // Each tick runs the "Receive" handler, with the timer as sender.
  OnTimeout(app_, Timer1, this, &TForm1::Button5Click);
}

void TForm1::SetStatus(std::string_view text) {
  Edit2->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  if (auto* observer = app_.observer()) observer->Status(text);
}

void TForm1::ErrorMessage(const std::string& text) { app_.MessageBox("Error", text); }

void TForm1::closeEvent(QCloseEvent* event) {
  // The close box ends the program at once, without the question.
  event->accept();
  app_.Terminate();
}

void TForm1::Button12Click(QObject*) { log_->Clear(); }

void TForm1::Button18Click(QObject*) {
  // One more graph window per press; earlier ones keep their state. They are
  // children of the main window: in front of it, without a task-bar entry of
  // their own, and gone when it closes.
  Form2 = new TForm2(app_, this);
  Form2->show();
}

void TForm1::Exit1Click(QObject*) {
  if (app_.Confirm("Confirm", "Sure to quit?")) app_.Terminate();
}
