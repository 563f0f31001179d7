// Plots from scripts: brunsvoll-batch presses the graph window's "Update" and
// saves the window's client area as a PNG file.
#include <gtest/gtest.h>

#include <QImage>

#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

// Every image gets one pixel format, so colours compare alike however the PNG was stored. A file
// that does not load gives a null image of size 0 x 0, which the size assertions catch.
QImage Load(const std::string& path) {
  QImage image(QString::fromStdString(path));
  return image.convertToFormat(QImage::Format_RGB32);
}

// The alpha byte is forced to opaque because qRgb(), used for the expected colours, sets it to
// 0xFF too.
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// Pairs of neighbouring border pixels of the dotted frame where nothing
// else is drawn: one of each pair is inverted while the frame is there.
int InvertedFramePixels(const QImage& image, QRgb face) {
  // Each row is x, y of one pixel and x, y of its neighbour: the first pair lies side by side, the
  // other two one above the other.
  const int pairs[][4] = {{44, 10, 45, 10}, {40, 100, 40, 101}, {1319, 300, 1319, 301}};
  int inverted = 0;
  for (const auto& p : pairs) {
    // The XOR flips red, green and blue and leaves alpha alone: a face of 0xFFF0F0F0 is expected
    // as 0xFF0F0F0F. Both pixels of a pair are tested, so it does not matter which of them carries
    // the dot.
    inverted += At(image, p[0], p[1]) == (face ^ 0x00FFFFFFu);
    inverted += At(image, p[2], p[3]) == (face ^ 0x00FFFFFFu);
  }
  return inverted;
}

TEST(BatchGraph, PressesUpdateAndSavesTheWindows) {
  TempDir dir;
  // The first press meets a window not yet shown and is only reported as hidden. Button18 shows
  // it, and the three later presses draw, each followed by its own image.
  const auto r = RunBatch(
      "press Form2.Button1\n"
      "print Form2\n"
      "save Form2 hidden.png\n"
      "press Button18\n"
      "print Form2\n"
      "press Form2.Button1\n"
      "save Form2 one.png\n"
      "press Form2.Button1\n"
      "save Form2 two.png\n"
      "press Form2.Button1\n"
      "save Form2 three.png\n"
      "save Form1 main window.png\n",
      dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "hidden: Form2.Button1\n"
            "print: Form2=hidden\n"
            "print: Form2=shown\n");

  const QImage hidden = Load(dir / "hidden.png");
  ASSERT_EQ(hidden.size(), QSize(1339, 477));
  // The background colour is sampled from the image rather than fixed, so the test does not depend
  // on the palette.
  const QRgb face = At(hidden, 5, 5);
  // The same pixel is red in the later images, so the background here shows that the press on the
  // hidden window drew nothing.
  EXPECT_EQ(At(hidden, 40, 210), face) << "nothing drawn in the hidden window";

  const char* const shots[] = {"one.png", "two.png", "three.png"};
  for (int press = 1; press <= 3; ++press) {
    SCOPED_TRACE(press);
    const QImage image = Load(dir / shots[press - 1]);
    ASSERT_EQ(image.size(), QSize(1339, 477));
    EXPECT_EQ(At(image, 5, 5), face);
    EXPECT_EQ(At(image, 40, 210), qRgb(255, 0, 0));  // the red curve along the zero line
    EXPECT_EQ(At(image, 1315, 210), qRgb(0, 0, 0));  // the zero line beyond it
    EXPECT_EQ(At(image, 50, 100), qRgb(0, 0, 0));    // a grid line
    EXPECT_EQ(At(image, 45, 100), face);
    // Each press inverts the frame once more: presses 1 and 3 leave one dot in each of the three
    // pairs, press 2 restores the background and gives 0.
    EXPECT_EQ(InvertedFramePixels(image, face), press % 2 == 1 ? 3 : 0);
  }
  const QImage main = Load(dir / "main window.png");
  EXPECT_EQ(main.size(), QSize(1387, 657)) << "the main window's client area, without the menu";
}

TEST(BatchGraph, ConversionErrorsOfUpdate) {
  TempDir dir;
  const auto r = RunBatch(
      "press Button18\n"
      "set Form2.Edit1 x\n"
      "press Form2.Button1\n"
      "save Form2 scale.png\n"
      "set Form2.Edit1 1\n"
      "check Form2.RadioButton2\n"
      "check Form2.RadioButton4\n"
      "press Form2.Button1\n"
      "save Form2 nothing received.png\n",
      dir.path());
  // A failed conversion is reported on standard error, but the script runs on and still ends with
  // status 0.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "error: brunsvoll: 'x' is not a valid integer value.\n"
            "error: brunsvoll: '0x' is not a valid integer value.\n");
  const QImage scale = Load(dir / "scale.png");
  const QRgb face = At(scale, 5, 5);
  EXPECT_EQ(At(scale, 1315, 210), qRgb(0, 0, 0)) << "the zero line is drawn";
  EXPECT_EQ(At(scale, 50, 100), face) << "the grid is not";
  const QImage none = Load(dir / "nothing received.png");
  EXPECT_EQ(At(none, 50, 100), qRgb(0, 0, 0)) << "the grid is drawn";
  // A curve would have painted this pixel red, as it covers the zero line in the test above.
  EXPECT_EQ(At(none, 45, 210), qRgb(0, 0, 0)) << "no curve over the zero line";
}

TEST(BatchGraph, SaveNeedsAWindowAndAWritableFile) {
  TempDir dir;
  // The reason is the whole of standard error, so any extra message fails the case as well.
  const struct {
    const char* name;
    const char* script;
    const char* reason;
  } cases[] = {
      {"no file name", "save Form2\n", "batch: line 1: save needs a window and a file name\n"},
      {"no window", "save\n", "batch: line 1: save needs a window and a file name\n"},
      {"a control that is no window", "save Edit1 x.png\n",
       "batch: line 1: save needs a window: Edit1\n"},
      {"an unknown window", "save Form3 x.png\n",
       "batch: line 1: unknown control: Form3\n"
       "detail: the command controls lists every control's name\n"},
      {"a file in a missing folder", "save Form2 no folder/x.png\n",
       "batch: line 1: cannot write no folder/x.png\n"},
  };
  for (const auto& c : cases) {
    const auto r = RunBatch(c.script, dir.path());
    EXPECT_EQ(r.status, 2) << c.name << ": " << c.script;
    EXPECT_EQ(r.err, c.reason) << c.name << ": " << c.script;
  }
}

}  // namespace
}  // namespace brunsvoll::testing
