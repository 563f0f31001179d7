// The main window against its layout: every control's name, kind, caption,
// place, size, parent and start state.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <set>

#include "graph/Unit2.h"
#include "layout_table.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using K = Kind;

const Control kControls[] = {
    {"Label1", K::kLabel, "asm file", 26, 24, kAuto, kAuto, "client"},
    {"Edit1", K::kEdit, "D:\\temp\\quandor\\MIPS\\src\\test01.asm", 68, 21, 310, 21, "client"},
    {"Button1", K::kButton, "Open", 392, 19, 75, 25, "client"},
    {"Button2", K::kButton, "Convert to bin", 488, 19, 97, 25, "client"},
    {"Button3", K::kButton, "Send", 591, 19, 92, 25, "client", false},
    {"Label2", K::kLabel, "bin file", 26, 51, kAuto, kAuto, "client"},
    {"Edit3", K::kEdit, "D:\\temp\\quandor\\MIPS\\src\\test01.bin", 68, 48, 310, 21, "client"},
    {"Button8", K::kButton, "Open", 392, 50, 75, 25, "client"},
    {"Button9", K::kButton, "Send binary", 488, 50, 97, 25, "client", false},
    {"Button10", K::kButton, "Display binary", 591, 50, 92, 25, "client"},
    {"Label3", K::kLabel, "COM port", 13, 78, kAuto, kAuto, "client"},
    {"Edit4", K::kEdit, "COM7", 68, 75, 121, 21, "client"},
    {"Button4", K::kButton, "Connect", 216, 75, 75, 25, "client"},
    {"Button5", K::kButton, "Receive", 752, 19, 75, 25, "client", false},
    {"Button6", K::kButton, "Start Acq", 752, 50, 75, 25, "client", false},
    {"Button7", K::kButton, "Stop Acq", 833, 19, 75, 25, "client", false},
    {"CheckBox1", K::kCheck, "Erase data", 840, 58, 81, 17, "client"},
    {"Memo1", K::kMemo, "", 26, 106, 695, 516, "client"},
    {"Edit2", K::kEdit, "", 8, 628, 1026, 21, "client"},
    {"Button12", K::kButton, "Clear lines", 927, 50, 105, 25, "client"},
    {"Button18", K::kButton, "Graphical view", 928, 81, 98, 25, "client"},
    {"Button19", K::kButton, "Test", 943, 112, 75, 25, "client"},
    {"Button11", K::kButton, "Calculate Twiddles", 928, 19, 105, 25, "client"},
    {"Edit5", K::kEdit, "111", 751, 106, 82, 21, "client"},
    {"Label4", K::kLabel, " re1", 849, 109, kAuto, kAuto, "client"},
    {"Edit6", K::kEdit, "11", 751, 128, 82, 21, "client"},
    {"Label5", K::kLabel, " im1", 850, 131, kAuto, kAuto, "client"},
    {"Edit7", K::kEdit, "191", 751, 152, 82, 21, "client"},
    {"Label6", K::kLabel, " re2", 850, 155, kAuto, kAuto, "client"},
    {"Edit8", K::kEdit, "91", 751, 176, 82, 21, "client"},
    {"Label7", K::kLabel, " im2", 850, 179, kAuto, kAuto, "client"},
    {"Edit9", K::kEdit, "0", 751, 200, 82, 21, "client"},
    {"Label8", K::kLabel, " twr", 849, 203, kAuto, kAuto, "client"},
    {"Edit10", K::kEdit, "1FFF", 751, 224, 82, 21, "client"},
    {"Label9", K::kLabel, " twi", 850, 222, kAuto, kAuto, "client"},
    {"Button13", K::kButton, "Calculate butterfly", 751, 251, 123, 25, "client"},
    {"Button17", K::kButton, "Calculate 8-point FFT", 880, 251, 146, 25, "client"},
    {"CheckBox13", K::kCheck, "Constant level", 1089, 507, 97, 17, "client"},
    {"CheckBox132", K::kCheck, "18 bit", 1241, 518, 97, 17, "client"},
    {"Label10", K::kLabel, "Normalization", 1243, 541, kAuto, kAuto, "client"},
    {"Edit11", K::kEdit, "1", 1322, 538, 27, 21, "client"},
    {"GroupBox1", K::kGroup, "Conversion type", 1273, 560, 106, 75, "client"},
    {"RadioButton8", K::kRadio, "FFT", 19, 24, 46, 17, "GroupBox1", true, true},
    {"RadioButton9", K::kRadio, "IFFT", 16, 47, 57, 17, "GroupBox1"},
    {"RadioGroup1", K::kGroup, "Stage to be displayed", 751, 527, 186, 96, "client"},
    {"RadioButton1", K::kRadio, "Stage1", 756, 544, 113, 17, "client"},
    {"RadioButton2", K::kRadio, "Stage2", 756, 560, 113, 17, "client"},
    {"RadioButton3", K::kRadio, "Stage3", 756, 576, 113, 17, "client"},
    {"RadioButton4", K::kRadio, "Stage4", 756, 592, 113, 17, "client"},
    {"RadioButton5", K::kRadio, "Stage5", 863, 544, 57, 17, "client"},
    {"RadioButton6", K::kRadio, "Stage6", 863, 560, 58, 17, "client"},
    {"RadioButton7", K::kRadio, "Stage7", 863, 576, 58, 17, "client", true, true},
    {"CheckBox12", K::kCheck, "Round result", 943, 544, 97, 17, "client"},
    {"Button16", K::kButton, "Generate input for FFT/IFFT", 1046, 556, 176, 25, "client"},
    {"Button15", K::kButton, "Calculate FFT/IFFT/Input for IFFT", 1046, 587, 176, 25, "client"},
    {"Button14", K::kButton, "Generate sinX/cosX combination", 1046, 530, 176, 25, "client"},
    {"Label11", K::kLabel, "FFT must be calculated", 1076, 618, kAuto, kAuto, "client"},
    {"Label12", K::kLabel, "prior to IFFT", 1099, 637, kAuto, kAuto, "client"},
    {"Image1", K::kImage, "", 312, 304, 105, 105, "client"},
};

using Layout = Workbench;

TEST_F(Layout, EveryControlAsLaidOut) {
  ExpectLaidOut(&form(), form().centralWidget(), "client", kControls);
}

// The harmonic boxes: 64 sine and 64 cosine boxes numbered and placed by
// the window's numbering and column tables.
struct Column {
  bool sine;
  int first, last;
  int left_min, left_max;  // "823 or 824"
  int top_first, top_last;
};
const Column kColumns[] = {
    {true, 1, 12, 760, 760, 288, 488},    {true, 13, 25, 823, 824, 282, 504},
    {true, 26, 38, 888, 888, 282, 504},   {true, 39, 51, 952, 952, 282, 504},
    {true, 52, 64, 1015, 1016, 282, 504}, {false, 1, 25, 1076, 1076, 10, 481},
    {false, 26, 50, 1144, 1144, 8, 481},  {false, 51, 64, 1210, 1210, 8, 271},
};

int SineNumber(int k) { return k <= 5 ? k + 1 : k <= 61 ? k + 14 : k - 48; }
int CosineNumber(int k) { return k <= 5 ? k + 6 : k <= 61 ? k + 70 : k - 45; }

TEST_F(Layout, HarmonicBoxes) {
  std::set<int> numbers;
  for (const Column& col : kColumns) {
    int previous_top = -1000;
    for (int k = col.first; k <= col.last; ++k) {
      const int number = col.sine ? SineNumber(k) : CosineNumber(k);
      SCOPED_TRACE(number);
      numbers.insert(number);
      auto* box = form().findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(number));
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box, col.sine ? form().SineBox(k) : form().CosineBox(k));
      const std::string function = col.sine ? "sin" : "cos";
      const std::string caption = col.sine && k == 63 ? "six 63X"
                                  : k == 1            ? function + " X"
                                                      : function + " " + std::to_string(k) + "X";
      EXPECT_EQ(box->text().toStdString(), caption);
      EXPECT_GE(box->x(), col.left_min);
      EXPECT_LE(box->x(), col.left_max);
      EXPECT_EQ(box->height(), 17);
      if (col.sine && k >= 49) {
        EXPECT_GE(box->width(), 50);
        EXPECT_LE(box->width(), 65);
      } else if (!col.sine && k >= 37 && k <= 40) {
        EXPECT_EQ(box->width(), 60);
      } else {
        EXPECT_EQ(box->width(), 97);
      }
      if (k == col.first) {
        EXPECT_EQ(box->y(), col.top_first);
      }
      if (k == col.last) {
        EXPECT_EQ(box->y(), col.top_last);
      }
      EXPECT_GE(box->y() - previous_top, 17) << "boxes of a column do not overlap";
      previous_top = box->y();
      EXPECT_FALSE(box->isChecked());
      EXPECT_EQ(box->parentWidget(), form().centralWidget());
    }
  }
  EXPECT_EQ(numbers.size(), 128u);
  EXPECT_EQ(*numbers.begin(), 2);
  EXPECT_EQ(*numbers.rbegin(), 131);
  EXPECT_EQ(numbers.count(12) + numbers.count(13), 0u) << "12 and 13 belong to other controls";
}

TEST_F(Layout, WindowMenuAndTimer) {
  EXPECT_EQ(form().windowTitle().toStdString(), "Brunsvoll v0.1");
  EXPECT_EQ(QApplication::applicationName().toStdString(), "brunsvoll");
  EXPECT_EQ(form().centralWidget()->size(), QSize(1387, 657));
  EXPECT_EQ(form().centralWidget()->mapTo(&form(), QPoint(0, 0)).y(), form().menuBar()->height());
  EXPECT_EQ(form().pos(), QPoint(0, 0));
  EXPECT_TRUE(form().isVisible());

  const struct {
    const char* name;
    const char* caption;
  } menu[] = {{"File1", "File"}, {"Properties1", "Properties"}};
  for (const auto& m : menu)
    EXPECT_EQ(form().findChild<QMenu*>(m.name)->title().toStdString(), m.caption);
  const struct {
    const char* name;
    const char* caption;
    const char* menu;
  } items[] = {{"Open1", "Open", "File1"},
               {"Save1", "Save", "File1"},
               {"Exit1", "Exit", "File1"},
               {"Portsettings1", "Port settings", "Properties1"}};
  for (const auto& item : items) {
    auto* action = form().findChild<QAction*>(item.name);
    ASSERT_NE(action, nullptr) << item.name;
    EXPECT_EQ(action->text().toStdString(), item.caption);
    EXPECT_TRUE(form().findChild<QMenu*>(item.menu)->actions().contains(action));
  }

  QTimer* timer = form().Timer1;
  EXPECT_EQ(timer->objectName().toStdString(), "Timer1");
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
  EXPECT_FALSE(timer->isActive());

  ASSERT_NE(Form2, nullptr);
  EXPECT_FALSE(Form2->isVisible());
}

TEST_F(Layout, TheStageButtonsAndTheConversionTypeAreTwoExclusiveGroups) {
  auto* stage1 = form().RadioButton[1];
  auto* stage7 = form().RadioButton[7];
  stage1->click();
  EXPECT_TRUE(stage1->isChecked());
  EXPECT_FALSE(stage7->isChecked());
  EXPECT_TRUE(form().RadioButton8->isChecked());
  form().RadioButton9->click();
  EXPECT_FALSE(form().RadioButton8->isChecked());
  EXPECT_TRUE(stage1->isChecked());
  stage7->setChecked(true);
  EXPECT_FALSE(stage1->isChecked());
  EXPECT_TRUE(form().RadioButton9->isChecked());
}

TEST_F(Layout, LooksAsLaidOut) {
  QPlainTextEdit* memo = form().Memo1;
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_FALSE(memo->isReadOnly());
  // The picture box lies beneath the log.
  const QObjectList siblings = form().centralWidget()->children();
  EXPECT_LT(siblings.indexOf(form().Image1), siblings.indexOf(memo));
  for (QLabel* hint : {form().Label11, form().Label12}) {
    EXPECT_TRUE(hint->autoFillBackground());
    EXPECT_EQ(hint->palette().color(QPalette::Window), QColor(0, 0, 255));
  }
  // The face colour of ordinary dialog windows.
  EXPECT_EQ(form().palette().color(QPalette::Window),
            QApplication::style()->standardPalette().color(QPalette::Window));
}

TEST_F(Layout, TahomaElevenPixelsAndEveryCaptionFits) {
  const QFont font = QApplication::font();
  EXPECT_EQ(font.pixelSize(), 11);
  if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))) {
    EXPECT_EQ(QFontInfo(font).family().toStdString(), "Tahoma");
  }
  const QFontMetrics metrics(font);
  for (auto* b : form().findChildren<QAbstractButton*>()) {
    SCOPED_TRACE(b->objectName().toStdString());
    const int text = metrics.horizontalAdvance(b->text());
    if (qobject_cast<QPushButton*>(b)) {
      EXPECT_LE(text + 4, b->width());
    } else {
      // Indicator, its spacing, then the caption.
      QStyleOptionButton opt;
      opt.initFrom(b);
      const QStyle::PixelMetric indicator = qobject_cast<QCheckBox*>(b)
                                                ? QStyle::PM_IndicatorWidth
                                                : QStyle::PM_ExclusiveIndicatorWidth;
      const QStyle::PixelMetric spacing = qobject_cast<QCheckBox*>(b)
                                              ? QStyle::PM_CheckBoxLabelSpacing
                                              : QStyle::PM_RadioButtonLabelSpacing;
      const int needed = b->style()->pixelMetric(indicator, &opt, b) +
                         b->style()->pixelMetric(spacing, &opt, b) + text;
      EXPECT_LE(needed, b->width());
    }
  }
  for (auto* g : form().findChildren<QGroupBox*>())
    EXPECT_LE(metrics.horizontalAdvance(g->title()) + 16, g->width())
        << g->objectName().toStdString();
}

}  // namespace
}  // namespace brunsvoll::testing
