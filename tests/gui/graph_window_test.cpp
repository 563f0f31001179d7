// The graph window as a user meets it: its controls, and the pixels that
// "Update" leaves in the picture, through the real window on the offscreen
// platform.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/workspace.h"
#include "graph/Unit2.h"
#include "layout_table.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

// The workspace the windows' handlers fill and read.
using namespace brunsvoll::workspace;

using K = Kind;
const Control kControls[] = {
    {"Button1", K::kButton, "Update", 24, 444, 75, 25, "Form2"},
    {"GroupBox1", K::kGroup, "Data for display", 152, 432, 201, 37, "Form2"},
    {"RadioButton1", K::kRadio, "Input data", 3, 17, 78, 17, "GroupBox1", true, true},
    {"RadioButton2", K::kRadio, "Converted data", 87, 17, 98, 17, "GroupBox1"},
    {"GroupBox3", K::kGroup, "Conversion to display", 359, 432, 130, 37, "Form2"},
    {"RadioButton3", K::kRadio, "FFT", 3, 17, 38, 17, "GroupBox3", true, true},
    {"RadioButton4", K::kRadio, "IFFT", 64, 16, 49, 17, "GroupBox3"},
    {"Label1", K::kLabel, "Scale", 608, 448, 25, 13, "Form2"},
    {"Edit1", K::kEdit, "1", 648, 445, 49, 21, "Form2"},
    {"GroupBox2", K::kGroup, "Data type for display", 736, 432, 129, 37, "Form2"},
    {"CheckBox1", K::kCheck, "Real", 3, 17, 47, 17, "GroupBox2", true, true},
    {"CheckBox2", K::kCheck, "Imaginary", 56, 17, 97, 17, "GroupBox2"},
    {"Edit2", K::kEdit, "Edit2", 880, 448, 121, 21, "Form2"},
};

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

class GraphWindow : public Workbench {
 protected:
  // A graph window the user opened with "Graphical view".
  TForm2& Open() {
    Press(form().Button18);
    return *Form2;
  }
  // What the window shows, controls included.
  static QImage Shot(TForm2& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  static QRgb At(const QImage& shot, int x, int y) { return shot.pixel(x, y) | 0xFF000000u; }
  static QRgb Face(TForm2& w) { return w.palette().color(QPalette::Window).rgb(); }
  static QRgb Inverted(TForm2& w) { return Face(w) ^ 0x00FFFFFFu; }

  static void PutTestPattern() {
    for (int j = 0; j < 128; ++j)
      std::memcpy(rx_hex.data() + 16 * j + 1, j % 2 == 0 ? "0000003F000000AB" : "FFFFFFC100000000",
                  16);
  }

  // Border pixels of the frame where nothing else is drawn, in pairs of
  // neighbours: the dotted frame inverts exactly one of each pair.
  static int InvertedFramePixels(TForm2& w, const QImage& shot) {
    const QPoint pairs[][2] = {{{44, 10}, {45, 10}},     {{44, 409}, {45, 409}},
                               {{40, 100}, {40, 101}},   {{1319, 300}, {1319, 301}},
                               {{1315, 10}, {1316, 10}}, {{40, 400}, {40, 401}}};
    int inverted = 0;
    for (const auto& pair : pairs) {
      for (const QPoint& p : pair) {
        const QRgb c = At(shot, p.x(), p.y());
        EXPECT_TRUE(c == Face(w) || c == Inverted(w)) << p.x() << "," << p.y();
        inverted += c == Inverted(w);
      }
    }
    return inverted;
  }

  // Whether the rectangle holds black text pixels on the window colour and
  // nothing else.
  static bool TextAt(TForm2& w, const QImage& shot, QRect rect) {
    int black = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x) {
        const QRgb c = At(shot, x, y);
        if (c == kBlack)
          ++black;
        else if (c != Face(w))
          return false;
      }
    return black > 0;
  }
};

TEST_F(GraphWindow, EveryControlAsLaidOut) {
  TForm2& hidden = *Form2;
  EXPECT_FALSE(hidden.isVisible()) << "the start-up window stays hidden";
  TForm2& w = Open();
  EXPECT_NE(&w, &hidden);
  for (TForm2* window : {&hidden, &w}) {
    EXPECT_EQ(window->windowTitle().toStdString(), "Graphical view");
    EXPECT_EQ(window->size(), QSize(1339, 477));
    EXPECT_EQ(window->pos(), QPoint(10, 100));
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), &form());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->font().pixelSize(), 11);
    ExpectLaidOut(window, window, "Form2", kControls);
  }
  EXPECT_EQ(w.Button1, w.findChild<QPushButton*>("Button1"));
  EXPECT_EQ(w.CheckBox2, w.findChild<QCheckBox*>("CheckBox2"));
}

TEST_F(GraphWindow, EachRadioPairIsExclusiveOnItsOwnAndTheCheckBoxesAreFree) {
  TForm2& w = Open();
  w.RadioButton2->click();
  EXPECT_FALSE(w.RadioButton1->isChecked());
  EXPECT_TRUE(w.RadioButton3->isChecked());
  w.RadioButton4->click();
  EXPECT_FALSE(w.RadioButton3->isChecked());
  EXPECT_TRUE(w.RadioButton2->isChecked());
  w.RadioButton1->click();
  EXPECT_TRUE(w.RadioButton4->isChecked());
  EXPECT_FALSE(w.RadioButton2->isChecked());
  w.CheckBox1->click();
  EXPECT_FALSE(w.CheckBox1->isChecked());
  EXPECT_FALSE(w.CheckBox2->isChecked());
  w.CheckBox2->click();
  w.CheckBox1->click();
  EXPECT_TRUE(w.CheckBox1->isChecked() && w.CheckBox2->isChecked());
  // The main window's own FFT/IFFT pair is independent of the graph's.
  EXPECT_TRUE(form().RadioButton8->isChecked());
}

TEST_F(GraphWindow, NothingIsDrawnBeforeUpdate) {
  TForm2& w = Open();
  const QImage shot = Shot(w);
  for (const QPoint p : {QPoint(40, 10), QPoint(100, 210), QPoint(50, 100), QPoint(36, 420)})
    EXPECT_EQ(At(shot, p.x(), p.y()), Face(w)) << p.x() << "," << p.y();
  EXPECT_EQ(w.Picture().size(), QSize(1339, 477));
}

TEST_F(GraphWindow, UpdateAtStartUp) {
  TForm2& w = Open();
  Press(w.Button1);
  const QImage shot = Shot(w);
  const struct {
    const char* name;
    int x, y;
    QRgb color;
  } pixels[] = {
      {"the curve on the zero line", 100, 210, kRed},
      {"the red curve over the zero line", 100, 209, kRed},
      {"the curve's first point", 40, 210, kRed},
      {"the curve's last point", 1310, 210, kRed},
      {"the zero line beyond the curve's end", 1315, 210, kBlack},
      {"a grid line", 50, 100, kBlack},
      {"a grid line down to the frame's bottom", 50, 409, kBlack},
      {"a long mark, below the frame", 80, 414, kBlack},
      {"between two grid lines", 45, 100, Face(w)},
      {"a grid line stops before y = 410", 50, 410, Face(w)},
      {"the zero line stops before x = 1320", 1320, 210, Face(w)},
      {"nothing below the curve's two rows", 105, 211, Face(w)},
  };
  for (const auto& p : pixels)
    EXPECT_EQ(At(shot, p.x, p.y), p.color) << p.name << ": " << p.x << "," << p.y;
  EXPECT_EQ(InvertedFramePixels(w, shot), 6);
  // Texts in black at their top-left corners: "1", the labels, the numbers.
  EXPECT_TRUE(TextAt(w, shot, QRect(35, 415, 6, 11)));
  EXPECT_TRUE(TextAt(w, shot, QRect(20, 82, 18, 11)));     // "128"
  EXPECT_TRUE(TextAt(w, shot, QRect(20, 338, 20, 11)));    // "-128"
  EXPECT_TRUE(TextAt(w, shot, QRect(1278, 415, 18, 11)));  // "125"
  // The number's opaque background hides the long mark beside it.
  EXPECT_TRUE(TextAt(w, shot, QRect(78, 415, 6, 11)));  // "5"
  EXPECT_EQ(At(shot, 80, 415), Face(w));
}

TEST_F(GraphWindow, TheTestPatternInRedAndBlueAndAFieldBelowTheFrame) {
  TForm2& w = Open();
  PutTestPattern();
  w.RadioButton2->click();
  w.RadioButton4->click();
  w.CheckBox2->click();
  Press(w.Button1);
  QImage shot = Shot(w);
  EXPECT_EQ(At(shot, 40, 147), kRed);
  EXPECT_EQ(At(shot, 50, 273), kRed);
  EXPECT_EQ(At(shot, 1310, 273), kRed);
  EXPECT_EQ(At(shot, 40, 39), kBlue);
  EXPECT_EQ(At(shot, 60, 39), kBlue);
  EXPECT_EQ(At(shot, 50, 210), kBlue) << "the imaginary curve is drawn after the real one";

  // 18-bit fields, the sign tested through the main window's helper: the
  // field 20000 of sample 10 lies at y = 466, below the frame.
  std::memcpy(rx_hex.data() + 16 * 10, "000200000003FFFF", 16);
  w.RadioButton3->click();
  Press(w.Button1);
  shot = Shot(w);
  EXPECT_EQ(At(shot, 140, 466), kRed);
  EXPECT_EQ(At(shot, 140, 210), kBlue) << "3FFFF is 0";
  EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(GraphWindow, HugeScalesDrawFarOutsideTheWindowWithoutHarm) {
  TForm2& w = Open();
  PutTestPattern();
  w.RadioButton2->click();
  w.RadioButton4->click();
  w.Edit1->setText("33554432");
  Press(w.Button1);
  const QImage shot = Shot(w);
  // At 2^25 the labels 128 and -128 wrap around to y = 210.
  EXPECT_TRUE(TextAt(w, shot, QRect(20, 211, 18, 9)));
  // Sample 0 lies near y = -2^31 and sample 1 near 2^31: the line between
  // them crosses the whole window half-way, at x = 45.
  for (const int y : {20, 100, 300, 400}) {
    int red = 0;
    for (int x = 43; x <= 47; ++x) red += At(shot, x, y) == kRed;
    EXPECT_GT(red, 0) << y;
  }
  w.CheckBox2->click();
  for (const char* scale : {"2147483647", "-2147483648"}) {
    w.Edit1->setText(scale);
    Press(w.Button1);
  }
  EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(GraphWindow, TheXorFrameComesAndGoesWithEachPress) {
  TForm2& w = Open();
  for (int press = 1; press <= 3; ++press) {
    SCOPED_TRACE(press);
    Press(w.Button1);
    const QImage shot = Shot(w);
    EXPECT_EQ(InvertedFramePixels(w, shot), press % 2 == 1 ? 6 : 0);
    // The grid and the curve stay black and red whatever the frame does.
    EXPECT_EQ(At(shot, 50, 10), kBlack);
    EXPECT_EQ(At(shot, 50, 409), kBlack);
    EXPECT_EQ(At(shot, 40, 210), kRed);
  }
}

TEST_F(GraphWindow, DrawingAccumulatesAndSurvivesRepaints) {
  TForm2& w = Open();
  PutTestPattern();
  w.RadioButton2->click();
  w.RadioButton4->click();
  Press(w.Button1);
  w.RadioButton1->click();  // the zero input
  w.Edit1->setText("-1");
  Press(w.Button1);
  w.hide();
  w.show();
  w.resize(1500, 600);
  QApplication::processEvents();
  w.repaint();
  const QImage shot = Shot(w);
  // The first press's curve stays, except where the second press's grid
  // lines cross it.
  EXPECT_EQ(At(shot, 40, 147), kRed);
  int red = 0;
  for (int y = 150; y < 205; ++y)
    for (int x = 41; x < 50; ++x) red += At(shot, x, y) == kRed;
  EXPECT_GT(red, 40);
  EXPECT_EQ(At(shot, 100, 210), kRed) << "and the second's";
  EXPECT_EQ(InvertedFramePixels(w, shot), 0);
  EXPECT_EQ(w.Picture().size(), QSize(1500, 600));
  EXPECT_EQ(At(shot, 1400, 550), Face(w));
}

TEST_F(GraphWindow, AConversionErrorShowsThePictureDrawnSoFar) {
  const struct {
    const char* name;
    const char* scale;
    bool converted;
    std::string error;
    QPoint drawn;
    QRect clear;  // holds nothing of the colour `absent`
    QRgb absent;
  } cases[] = {
      // The scale is read after the frame, the "1" and the zero line.
      {"scale",
       "1,5",
       false,
       "'1,5' is not a valid integer value.",
       {100, 210},
       {45, 50, 10, 100},
       kBlack},
      // Nothing received: the grid is drawn, the curve fails at sample 0.
      {"no data",
       "1",
       true,
       "'0x' is not a valid integer value.",
       {50, 100},
       {0, 0, 1339, 430},
       kRed},
      // A word rejected at sample 5: samples 0 to 4 stay.
      {"sample 5",
       "1",
       true,
       "'0x000G003F' is not a valid integer value.",
       {80, 147},
       {83, 0, 1250, 430},
       kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TForm2& w = Open();
    rx_hex.fill('\0');
    if (std::string(c.name) == "sample 5") {
      PutTestPattern();
      std::memcpy(rx_hex.data() + 16 * 5 + 1, "000G003F", 8);
    }
    w.RadioButton4->click();
    if (c.converted) w.RadioButton2->click();
    w.CheckBox2->click();
    w.Edit1->setText(c.scale);
    std::optional<QImage> at_error;
    dialogs.calls.clear();
    dialogs.while_open = [&] { at_error = Shot(w); };
    Press(w.Button1);
    dialogs.while_open = nullptr;
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"error", "brunsvoll", c.error}}));
    ASSERT_TRUE(at_error);
    EXPECT_NE(At(*at_error, c.drawn.x(), c.drawn.y()), Face(w));
    int absent = 0;
    for (int y = c.clear.top(); y <= c.clear.bottom(); ++y)
      for (int x = c.clear.left(); x <= c.clear.right(); ++x)
        absent += At(*at_error, x, y) == c.absent;
    EXPECT_EQ(absent, 0);
    EXPECT_EQ(At(*at_error, 40, 39), Face(w)) << "no imaginary curve";
    EXPECT_EQ(InvertedFramePixels(w, *at_error), 6);
  }
}

}  // namespace
}  // namespace brunsvoll::testing
