// The main window's own actions, the file dialogs and "Convert to bin".
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "core/workspace.h"
#include "full_disk.h"
#include "graph/Unit2.h"
#include "tempdir.h"
#include "ui/logview.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

// The workspace the windows' handlers fill and read.
using namespace brunsvoll::workspace;

using Window = Workbench;

// The question is answered from dialogs.answers, first with no and then with yes, so one test
// covers both ways out of the same handler.
TEST_F(Window, ExitAsksAndQuitsOnlyOnYes) {
  // Started by hand, without a port: the test only needs a running timer to see that a refused
  // exit leaves it alone.
  form().Timer1->start();
  dialogs.answers = {false};
  form().Exit1->trigger();
  EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"confirm", "Confirm", "Sure to quit?"}}));
  EXPECT_FALSE(app->Terminated());
  EXPECT_TRUE(form().Timer1->isActive()) << "a running acquisition keeps running";

  dialogs.answers = {true};
  form().Exit1->trigger();
  EXPECT_TRUE(app->Terminated());
}

// Closing the window takes another way than the Exit item: the empty list of calls shows that no
// confirmation is asked.
TEST_F(Window, TheCloseBoxEndsTheProgramWithoutAQuestion) {
  form().close();
  EXPECT_TRUE(app->Terminated());
  EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Window, EveryGraphicalViewPressOpensOneMoreWindow) {
  // Form2 points to the window made last. The one present at the start is kept here, because the
  // first press makes the pointer move on.
  TForm2* hidden = Form2;
  for (int i = 0; i < 3; ++i) Press(form().Button18);
  const auto windows = form().findChildren<TForm2*>();
  // Three opened windows and the hidden one from the start, all children of the main window.
  ASSERT_EQ(windows.size(), 4);
  int shown = 0;
  for (TForm2* w : windows) {
    shown += w->isVisible();
    // A child widget would normally be drawn inside its parent; isWindow() confirms that each is a
    // window of its own in spite of the parent.
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), &form()) << "owned by the main window";
    EXPECT_FALSE(w->isModal());
  }
  EXPECT_EQ(shown, 3);
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_NE(Form2, hidden);
  EXPECT_TRUE(Form2->isVisible());
  // Closing one leaves the others and the main window.
  Form2->close();
  // The pointers gathered above are used again after the close, so this relies on a closed window
  // being hidden and not deleted.
  EXPECT_EQ(std::count_if(windows.begin(), windows.end(), [](TForm2* w) { return w->isVisible(); }),
            2);
  EXPECT_TRUE(form().isVisible());
  EXPECT_FALSE(app->Terminated());
}

TEST_F(Window, GraphWindowsAreToolWindowsOfTheMainWindowEachReachableFromTheWindowMenu) {
  EXPECT_EQ(Form2->windowType(), Qt::Tool) << "the hidden one too";
  for (int i = 0; i < 3; ++i) Press(form().Button18);
  // The menu is filled when it is about to open, so the signal is emitted by hand before its items
  // are read; otherwise the list would be out of date. Disabled items are marked in the text, so
  // one comparison covers both.
  const auto items = [this] {
    emit form().Window1->aboutToShow();
    std::vector<std::string> texts;
    for (QAction* a : form().Window1->actions())
      texts.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (disabled)"));
    return texts;
  };
  EXPECT_EQ(form().Window1->title().toStdString(), "Window");
  EXPECT_EQ(items(),
            (std::vector<std::string>{"Graphical view 1", "Graphical view 2", "Graphical view 3"}));
  std::vector<TForm2*> graphs;
  // The hidden window is a child as well and has to be left out, so that graphs[0] to graphs[2]
  // match the views 1 to 3.
  for (TForm2* w : form().findChildren<TForm2*>())
    if (w->isVisible()) graphs.push_back(w);
  ASSERT_EQ(graphs.size(), 3u);
  for (TForm2* w : graphs) {
    EXPECT_EQ(w->windowType(), Qt::Tool) << "kept in front of the main window";
    EXPECT_EQ(w->parentWidget(), &form());
  }
  graphs[1]->close();
  // The remaining windows keep their numbers: view 3 does not move up to 2 when 2 is closed.
  EXPECT_EQ(items(), (std::vector<std::string>{"Graphical view 1", "Graphical view 3"}));
  graphs[0]->showMinimized();
  emit form().Window1->aboutToShow();
  // Looked up by object name only after the signal above, since filling the menu may replace its
  // actions.
  form().findChild<QAction*>(QStringLiteral("Graphicalview1"))->trigger();
  EXPECT_FALSE(graphs[0]->isMinimized()) << "brought back";
  EXPECT_TRUE(graphs[0]->isVisible());
  graphs[0]->close();
  graphs[2]->close();
  // With no window left the menu still has one item, disabled, so it never opens empty.
  EXPECT_EQ(items(), std::vector<std::string>{"No graph window open (disabled)"});
}

// The layout keeps its fixed size and a scroll area makes up the difference. The first checks hold
// on any screen; the rest need one narrower than 1387 pixels.
TEST_F(Window, OnAScreenSmallerThanTheLayoutTheClientAreaScrollsUnchanged) {
  const QRect room = form().screen()->availableGeometry();
  auto* scroll = form().findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->widget(), form().Client());
  EXPECT_EQ(form().Client()->size(), QSize(1387, 657)) << "the layout as it is";
  if (room.width() >= 1387) GTEST_SKIP() << "the screen holds the whole layout";
  EXPECT_LE(form().frameGeometry().width(), room.width()) << "the window fits the screen";
  QScrollBar* bar = scroll->horizontalScrollBar();
  // The bar's range is the part that does not fit: with a viewport 1000 pixels wide it would be
  // 387.
  EXPECT_EQ(bar->maximum(), 1387 - scroll->viewport()->width());
  // The workbench's right edge is reached by scrolling.
  scroll->ensureWidgetVisible(form().Edit11);
  // Mapped into the viewport, the position includes the scrolling, so the edit is fully in view if
  // both of its edges lie between 0 and the viewport's width.
  const QPoint at = form().Edit11->mapTo(scroll->viewport(), QPoint(0, 0));
  EXPECT_GE(at.x(), 0);
  EXPECT_LE(at.x() + form().Edit11->width(), scroll->viewport()->width());
  // pos() is relative to the parent widget and so does not change when the area is scrolled.
  EXPECT_EQ(form().Edit11->pos(), QPoint(1322, 538)) << "its place in the layout is kept";
}

TEST_F(Window, TheLogIsShownInTheFixedPitchFont) {
  const QFont font = form().Memo1->font();
  EXPECT_EQ(font, QFontDatabase::systemFont(QFontDatabase::FixedFont));
  const QFontMetrics metrics(font);
  // Every character as wide as every other: the columns of the listings
  // and the hex dumps line up.
  for (const char* text : {"iiii", "1111", "    ", "WWWW", "----", "FFFF"})
    EXPECT_EQ(metrics.horizontalAdvance(QString::fromLatin1(text)),
              metrics.horizontalAdvance(QStringLiteral("0000")))
        << text;
}

TEST_F(Window, OpenPutsTheChosenPathInTheEditAndMovesTheWorkingDirectory) {
  TempDir dir;
  const std::string script = dir.Write("t.asm", "12");
  // The working directory belongs to the whole process, so it is noted here and restored at the
  // end; later tests would otherwise start in a folder that is removed with this test.
  const std::string start = PosixFiles().CurrentDirectory();
  // One entry for each press below: a script, a cancelled dialog, given as nullopt, and a binary
  // file.
  dialogs.choices = {script, std::nullopt, dir / "t.bin"};
  Press(form().Button1);
  EXPECT_EQ(form().Edit1->text().toStdString(), script);
  EXPECT_EQ(PosixFiles().CurrentDirectory(), dir.path());
  ASSERT_EQ(dialogs.requests.size(), 1u);
  const OpenFileRequest& request = dialogs.requests[0];
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(request.filters[0].description, "asm files (*.asm)");
  EXPECT_EQ(request.filters[0].pattern, "*.asm");
  EXPECT_EQ(request.filters[1].description, "bin files (*.bin)");
  EXPECT_EQ(request.filters[1].pattern, "*.bin");
  EXPECT_EQ(request.initial_folder, "D:\\temp\\quandor\\MIPS\\src");

  Press(form().Button8);  // cancelled: nothing changes
  EXPECT_EQ(form().Edit3->text().toStdString(), "D:\\temp\\quandor\\MIPS\\src\\test01.bin");
  Press(form().Button8);
  EXPECT_EQ(form().Edit3->text().toStdString(), dir / "t.bin");
  ASSERT_EQ(chdir(start.c_str()), 0);
}

// One successful conversion comes first, and its status, count and bytes are then the background
// against which the failures are checked.
TEST_F(Window, ConvertToBinReportsInTheStatusLineAndMessageBoxes) {
  TempDir dir;
  // The blank and the line end only separate digits: 12, 34 and 56 make the 3 bytes expected
  // below.
  form().Edit1->setText(QString::fromStdString(dir.Write("s.asm", "12 34\n56")));
  form().Edit3->setText(QString::fromStdString(dir / "s.bin"));
  Press(form().Button2);
  EXPECT_EQ(form().Edit2->text().toStdString(), "3 bytes converted to binary");
  EXPECT_EQ(observer.statuses, std::vector<std::string>{"3 bytes converted to binary"});
  EXPECT_EQ(tx_len, 3);
  EXPECT_EQ(tx_buf[2], 0x56);
  EXPECT_EQ(ReadFile(dir / "s.bin"), "\x12\x34\x56");
  EXPECT_TRUE(dialogs.calls.empty());

  // The last row uses the good script from above, so the conversion gets as far as creating the
  // binary file and fails there.
  const struct {
    const char* name;
    std::string script, binary, message;
  } failures[] = {
      {"a missing script", dir / "missing.asm", dir / "x.bin",
       "File does not exist\n\rPlease check file name"},
      {"a script that is no regular file", dir.MakeDevice("zero.asm", TempDir::Device::kZero),
       dir / "x.bin", "FileOpen error"},
      {"a binary file in a missing folder", dir / "s.asm", dir / "no folder/x.bin",
       "FileCreate error"},
  };
  for (const auto& f : failures) {
    dialogs.calls.clear();
    form().Edit1->setText(QString::fromStdString(f.script));
    form().Edit3->setText(QString::fromStdString(f.binary));
    Press(form().Button2);
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", f.message}})) << f.name;
  }
  // The one entry is that of the successful run at the top.
  EXPECT_EQ(observer.statuses.size(), 1u) << "failures leave the status line";
  EXPECT_EQ(tx_len, 3);
}

// Binary files that take only their first byte.
using WindowWithShortWrites = WorkbenchWithFiles<FullDiskFiles<1>>;

TEST_F(WindowWithShortWrites, AShortWriteShowsFileWriteErrorAfterTheStatusLine) {
  TempDir dir;
  // Four digits make 2 bytes, one more than the file takes, so the write comes up short.
  form().Edit1->setText(QString::fromStdString(dir.Write("s.asm", "1234")));
  form().Edit3->setText(QString::fromStdString(dir / "s.bin"));
  std::vector<std::string> order;
  // Runs while the box is open and notes what the status line says at that moment. That fixes the
  // order: a status written after the box would not be in the text yet.
  dialogs.while_open = [&] { order.push_back("box after: " + form().Edit2->text().toStdString()); };
  Press(form().Button2);
  EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", "FileWrite error"}}));
  EXPECT_EQ(order, std::vector<std::string>{"box after: 2 bytes converted to binary"});
}

}  // namespace
}  // namespace brunsvoll::testing
