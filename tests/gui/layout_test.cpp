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
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <set>

#include "app/Unit1_layout.h"
#include "graph/Unit2.h"
#include "layout_table.h"
#include "ui/logview.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using Layout = Workbench;

TEST_F(Layout, EveryControlAsLaidOut) {
  ExpectLaidOut(&form(), form().Client(), kForm1Client, kForm1Controls);
}

// The harmonic boxes: 64 sine and 64 cosine boxes numbered and placed by
// the window's numbering and column tables.
struct Column {
  // Chooses the harmonic family, which decides the numbering, the caption and the accessor the box
  // is checked against.
  bool sine;
  // Harmonics in the column from top to bottom, both ends included.
  int first, last;
  int left_min, left_max;  // "823 or 824"
  // Exact tops of the first and last box. The tops between them are not listed; those boxes are
  // only held to a minimum spacing.
  int top_first, top_last;
};
// The sine columns hold 12, 13, 13, 13 and 13 boxes and the cosine columns 25, 25 and 14. Each
// family thus covers harmonics 1 to 64 without gap or repeat, which the count of 128 at the end of
// the test relies on.
const Column kColumns[] = {
    {true, 1, 12, 760, 760, 288, 488},    {true, 13, 25, 823, 824, 282, 504},
    {true, 26, 38, 888, 888, 282, 504},   {true, 39, 51, 952, 952, 282, 504},
    {true, 52, 64, 1015, 1016, 282, 504}, {false, 1, 25, 1076, 1076, 10, 481},
    {false, 26, 50, 1144, 1144, 8, 481},  {false, 51, 64, 1210, 1210, 8, 271},
};

// The box numbers of the harmonics: from harmonic `first` on, the sine box
// of harmonic k is CheckBox(sine + k - first) and the cosine box
// CheckBox(cosine + k - first).
const struct NumberRange {
  // Both ends included. The three ranges join up to cover 1 to 64.
  int first, last;
  // Box numbers of harmonic `first`. The sine boxes come to 2-6, 20-75 and 14-16, the cosine boxes
  // to 7-11, 76-131 and 17-19, so no number is given out twice.
  int sine, cosine;
} kNumbers[] = {{1, 5, 2, 7}, {6, 61, 20, 76}, {62, 64, 14, 17}};

// Finds the range holding k and counts on from its base. Sine 63 lies in 62-64 and gives 14 + 63 -
// 62 = 15; cosine 10 lies in 6-61 and gives 76 + 10 - 6 = 80.
int ExpectedNumber(bool sine, int k) {
  for (const NumberRange& r : kNumbers)
    if (k >= r.first && k <= r.last) return (sine ? r.sine : r.cosine) + k - r.first;
  // Reached only for k outside 1 to 64, which the columns above do not contain.
  return -1;
}

// Walks the columns rather than the numbers, so one pass checks a box's number, accessor, caption
// and place together.
TEST_F(Layout, HarmonicBoxes) {
  // A set, so that a number used by two harmonics would leave it short of 128 entries.
  std::set<int> numbers;
  for (const Column& col : kColumns) {
    // Far enough above the window for the first box of a column to pass the spacing check, having
    // no neighbour above it.
    int previous_top = -1000;
    for (int k = col.first; k <= col.last; ++k) {
      const int number = ExpectedNumber(col.sine, k);
      SCOPED_TRACE(number);
      numbers.insert(number);
      auto* box = form().findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(number));
      // Must stop the test on failure, as the lines below dereference the box.
      ASSERT_NE(box, nullptr);
      // The window's own accessor has to yield the very widget found by name, which ties its
      // numbering to the table above.
      EXPECT_EQ(box, col.sine ? form().SineBox(k) : form().CosineBox(k));
      const std::string function = col.sine ? "sin" : "cos";
      // Two captions leave the pattern: sine 63 reads "six 63X", and harmonic 1 carries no number,
      // as in "sin X". Cosine 63 follows the pattern with "cos 63X".
      const std::string caption = col.sine && k == 63 ? "six 63X"
                                  : k == 1            ? function + " X"
                                                      : function + " " + std::to_string(k) + "X";
      EXPECT_EQ(box->text().toStdString(), caption);
      EXPECT_GE(box->x(), col.left_min);
      EXPECT_LE(box->x(), col.left_max);
      EXPECT_EQ(box->height(), 17);
      // The narrower sine boxes are the last three of the 39-51 column and the whole 52-64 column.
      // Their width may vary within the bounds, while the other boxes have one exact width.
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
      // 17 is also the box height, so neighbours may touch but not overlap.
      EXPECT_GE(box->y() - previous_top, 17) << "boxes of a column do not overlap";
      previous_top = box->y();
      EXPECT_FALSE(box->isChecked());
      EXPECT_EQ(box->parentWidget(), form().Client());
    }
  }
  EXPECT_EQ(numbers.size(), 128u);
  EXPECT_EQ(*numbers.begin(), 2);
  // From 2 to 131 there are 130 numbers. With 128 distinct ones found and 12 and 13 absent, every
  // other number in that span is used exactly once.
  EXPECT_EQ(*numbers.rbegin(), 131);
  EXPECT_EQ(numbers.count(12) + numbers.count(13), 0u) << "12 and 13 belong to other controls";
}

TEST_F(Layout, WindowMenuAndTimer) {
  EXPECT_EQ(form().windowTitle().toStdString(), "Brunsvoll v0.1");
  EXPECT_EQ(QApplication::applicationName().toStdString(), "brunsvoll");
  EXPECT_EQ(form().Client()->size(), QSize(1387, 657));
  // The client area begins directly below the menu bar.
  EXPECT_EQ(form().Client()->mapTo(&form(), QPoint(0, 0)).y(), form().menuBar()->height());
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

  // The second window already exists at the start and is merely hidden.
  ASSERT_NE(Form2, nullptr);
  EXPECT_FALSE(Form2->isVisible());
}

// Each step changes one group and then looks at the other as well, which must keep its choice.
// Both click() and setChecked() have to clear the group's earlier button.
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
  LogView* memo = form().Memo1;
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->lineWrapMode(), LogView::WidgetWidth);
  EXPECT_FALSE(memo->isReadOnly());
  // The picture box lies beneath the log.
  const QObjectList siblings = form().Client()->children();
  // Sibling widgets are stacked in the order of the children list, so a lower index lies further
  // back.
  EXPECT_LT(siblings.indexOf(form().Image1), siblings.indexOf(memo));
  for (QLabel* hint : {form().Label11, form().Label12}) {
    // Without this a label does not paint its palette's window colour, and the blue would not
    // show.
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
  // Without the font file the system may substitute another family, so the family is checked only
  // where the file exists.
  if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))) {
    EXPECT_EQ(QFontInfo(font).family().toStdString(), "Tahoma");
  }
  const QFontMetrics metrics(font);
  for (auto* b : form().findChildren<QAbstractButton*>()) {
    // The menu bar's own extension button has no caption, and its size is
    // whatever the menu bar last gave it.
    if (b->parentWidget() == form().menuBar()) continue;
    SCOPED_TRACE(b->objectName().toStdString());
    const int text = metrics.horizontalAdvance(b->text());
    if (qobject_cast<QPushButton*>(b)) {
      EXPECT_LE(text + 4, b->width());
    } else {
      // Indicator, its spacing, then the caption.
      QStyleOptionButton opt;
      // Gives the style the button's own state and font to work out the metrics from.
      opt.initFrom(b);
      const QStyle::PixelMetric indicator = qobject_cast<QCheckBox*>(b)
                                                ? QStyle::PM_IndicatorWidth
                                                : QStyle::PM_ExclusiveIndicatorWidth;
      const QStyle::PixelMetric spacing = qobject_cast<QCheckBox*>(b)
                                              ? QStyle::PM_CheckBoxLabelSpacing
                                              : QStyle::PM_RadioButtonLabelSpacing;
      // All three parts share the button's width: an indicator of 13, a spacing of 6 and a caption
      // of 40 pixels, say, would need 59.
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
