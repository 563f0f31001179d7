// The log as the user meets it in the real window: typing, deleting,
// joining and splitting lines, selecting with keys and mouse, copy, cut,
// paste, undo and redo, wrapping, scrolling without scroll bars, and the
// lines handlers append, all through the widget's own events.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/logview.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

// Feeds synthetic key, mouse, wheel and context menu events to the log widget in the workbench's
// window, then compares text, cursor, selection, clipboard and pixels with expected values. Small
// senders turn a key, a string or a text position into Qt events, which sendEvent delivers
// synchronously, so a check can follow at once. Lines from the program take another path: they are
// appended to the form's log and reach the widget on a flush. The table tests run their cases
// against one widget, so each case begins by resetting the text. The clipboard is shared state
// too.
class Memo : public Workbench {
 public:
  LogView* memo() { return form().Memo1; }
  // The text keeps its final line break, so "a\n" and "a\nb" tell an ended last line from an
  // unended one.
  std::string Text() { return memo()->toPlainText().toStdString(); }

  // Sends a press and then its release, as a real keystroke would. The events can live on the
  // stack because sendEvent handles them before it returns and does not take ownership. `text` is
  // what the key would type; it stays empty for keys that are known by code and modifiers alone.
  void Send(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(memo(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(memo(), &release);
  }
  // The platform's first key for a standard action (Ctrl+Z for Undo, ...).
  void Send(QKeySequence::StandardKey action) {
    // The binding is looked up at run time, so the tests press whatever keys the platform assigns.
    // The action must have a binding there, or no usable key comes out.
    const QKeyCombination key = QKeySequence(action)[0];
    Send(key.key(), key.keyboardModifiers());
  }
  // Each character is a keystroke of its own with an unknown key code, so the widget has to take
  // it from the event's text. QString is walked in UTF-16 units: a character outside the basic
  // plane would arrive as two halves.
  void Type(const QString& text) {
    for (const QChar c : text) Send(Qt::Key_unknown, Qt::NoModifier, QString(c));
  }

  // The middle of the place of column `column` in the row of block `block`,
  // for short lines that do not wrap.
  QPoint PointOf(std::size_t block, const QString& line, int column) {
    // The advances must come from the widget's own font, or the computed point would drift away
    // from the drawn letters.
    const QFontMetricsF metrics(memo()->font());
    // Rows are counted from the first visible block. The block must not lie above it: the
    // subtraction is unsigned and would wrap to a huge row.
    const double row = static_cast<double>(block - memo()->firstVisibleBlock());
    // x is the width of the characters left of the column, so the point falls on the boundary in
    // front of it. For column 3 of "gamma delta" that is the width of "gam"; in the second visible
    // row y is 4 plus one and a half line heights.
    return QPoint(4 + static_cast<int>(metrics.horizontalAdvance(line.left(column))),
                  4 + static_cast<int>(metrics.height() * (row + 0.5)));
  }
  // `button` is the one that caused the event, `buttons` those held once it has happened. A left
  // press passes the left button in both, a drag move has no causing button but left held, and a
  // release names left with nothing held.
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(at), QPointF(memo()->viewport()->mapToGlobal(at)), button, buttons,
                  modifiers);
    // A scroll area gets its mouse input through its viewport, so the event goes there and `at` is
    // in viewport coordinates.
    QApplication::sendEvent(memo()->viewport(), &e);
  }
  void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
  }
  // Positive notches turn the wheel away from the user, which scrolls up. Qt counts 120 units of
  // angle to a notch; the pixel delta stays null, so the angle is all the widget has to go by.
  void Wheel(int notches) {
    const QPoint at(50, 50);
    QWheelEvent e(QPointF(at), QPointF(memo()->viewport()->mapToGlobal(at)), QPoint(),
                  QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(memo()->viewport(), &e);
  }
  // Numbering starts at 0 on each call, so two calls with the same prefix produce equal lines. The
  // single flush at the end brings the whole batch to the widget together.
  void AppendLines(int count, const std::string& prefix = "line ") {
    for (int i = 0; i < count; ++i) form().Log().Append(prefix + std::to_string(i));
    form().Log().Flush();
  }
  // Dark pixels (text on the white ground) in rows [top, bottom) of the
  // view's picture, painted without the cursor.
  int TextPixels(int top, int bottom) {
    // Without focus no cursor is drawn, so its pixels cannot be counted as text. The focus is not
    // given back afterwards.
    memo()->clearFocus();
    const QImage image = memo()->viewport()->grab().toImage();
    int count = 0;
    // The row range is clamped to the picture, so a caller may ask for more than the view is high.
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
      for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 100;
    return count;
  }
};

// One row of the table: the starting text, the zero-based line and column of the cursor, the keys
// to send, and the text they must lead to.
struct EditCase {
  const char* name;
  const char* before;
  TextPos at;
  std::function<void(Memo&)> act;
  const char* after;
  int steps;  // undo steps the action leaves
};

// Each case is checked in both directions: the action must give `after`, undoing its steps must
// give `before` again, and redoing them must return to `after`.
TEST_F(Memo, EditsThroughTheKeysAndTheUndoAndRedoOfEach) {
  using Seq = QKeySequence;
  // In the last case the expected bytes are split into two literals because a hex escape takes in
  // as many hex digits as follow, and the "b" would become part of it.
  const EditCase cases[] = {
      {"typing inserts at the cursor",
       "ab\n",
       {0, 1},
       [](Memo& t) { t.Type("xyz"); },
       "axyzb\n",
       1},
      {"Return splits a line",
       "abcd\n",
       {0, 2},
       [](Memo& t) { t.Send(Qt::Key_Return); },
       "ab\ncd\n",
       1},
      {"Backspace at a line's start joins it to the line above",
       "ab\ncd\n",
       {1, 0},
       [](Memo& t) { t.Send(Qt::Key_Backspace); },
       "abcd\n",
       1},
      {"Delete at a line's end joins the next line to it",
       "ab\ncd\n",
       {0, 2},
       [](Memo& t) { t.Send(Qt::Key_Delete); },
       "abcd\n",
       1},
      {"Backspace deletes the character before the cursor",
       "abc\n",
       {0, 2},
       [](Memo& t) { t.Send(Qt::Key_Backspace); },
       "ac\n",
       1},
      {"Delete deletes the character after the cursor",
       "abc\n",
       {0, 1},
       [](Memo& t) { t.Send(Qt::Key_Delete); },
       "ac\n",
       1},
      {"Shift and the arrows select, Delete removes the selection",
       "abcdef\n",
       {0, 1},
       [](Memo& t) {
         // From column 1 three steps select "bcd", and deleting that leaves "aef".
         for (int i = 0; i < 3; ++i) t.Send(Seq::SelectNextChar);
         t.Send(Qt::Key_Delete);
       },
       "aef\n",
       1},
      {"typing replaces a selection across lines",
       "one\ntwo\nthree\n",
       {0, 1},
       [](Memo& t) {
         // Two lines down from {0, 1} the cursor is at {2, 1}, so "ne\ntwo\nt" is selected. Typing
         // X over it joins "o" and "hree" around the X, and removal and insertion together count
         // as one undo step.
         t.Send(Seq::SelectNextLine);
         t.Send(Seq::SelectNextLine);
         t.Type("X");
       },
       "oXhree\n",
       1},
      {"Backspace removes a selection across lines",
       "one\ntwo\nthree\n",
       {2, 2},
       [](Memo& t) {
         // The same upwards: from {2, 2} to {0, 2} the selection is "e\ntwo\nth", which leaves
         // "on" joined to "ree".
         t.Send(Seq::SelectPreviousLine);
         t.Send(Seq::SelectPreviousLine);
         t.Send(Qt::Key_Backspace);
       },
       "onree\n",
       1},
      {"cut a line and paste it at the end",
       "one\ntwo\n",
       {0, 0},
       [](Memo& t) {
         // One line down from {0, 0} selects "one\n" with its break. The end of the document lies
         // after the break of "two", so the pasted line stands on its own there. Cut and paste are
         // undone separately, hence two steps.
         t.Send(Seq::SelectNextLine);
         t.Send(Seq::Cut);
         t.Send(Seq::MoveToEndOfDocument);
         t.Send(Seq::Paste);
       },
       "two\none\n",
       2},
      {"paste of several lines with CR LF",
       "ab\n",
       {0, 1},
       [](Memo& t) {
         // Each CR LF must become one line break, without a stray carriage return or an extra
         // empty line. The pasted text goes between "a" and "b", so its last piece joins the rest
         // of the line as "3b".
         QGuiApplication::clipboard()->setText(QStringLiteral("1\r\n2\r\n3"));
         t.Send(Seq::Paste);
       },
       "a1\n2\n3b\n",
       1},
      {"Ctrl+Backspace deletes the word before",
       "hello world\n",
       {0, 11},
       [](Memo& t) { t.Send(Qt::Key_Backspace, Qt::ControlModifier); },
       "hello \n",
       1},
      {"Tab types a tab",
       "ab\n",
       {0, 1},
       [](Memo& t) { t.Send(Qt::Key_Tab, {}, "\t"); },
       "a\tb\n",
       1},
      {"typing at the end of the log starts an unended line",
       "a\n",
       {1, 0},
       [](Memo& t) { t.Type("b"); },
       "a\nb",
       1},
      {"typing, a break and typing are three steps",
       "\n",
       {0, 0},
       [](Memo& t) {
         // Letters typed in a row merge into one undo step, but a Return ends the run. Undoing
         // therefore takes back "cd", then the break, then "ab".
         t.Type("ab");
         t.Send(Qt::Key_Return);
         t.Type("cd");
       },
       "ab\ncd\n",
       3},
      {"a letter beyond ASCII",
       "ab\n",
       {0, 1},
       [](Memo& t) { t.Type(QStringLiteral("\u00e9")); },
       "a\xC3\xA9"
       "b\n",
       1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the text must also leave an empty undo history; otherwise the extra undo below would
    // go back to the previous case's text.
    memo()->setPlainText(QString::fromUtf8(c.before));
    memo()->setCursorPosition(c.at);
    c.act(*this);
    EXPECT_EQ(Text(), c.after);
    for (int i = 0; i < c.steps; ++i) Send(Seq::Undo);
    EXPECT_EQ(Text(), c.before) << "undone";
    // One undo beyond the expected steps has to change nothing, and it must not disturb the redo
    // steps that follow.
    Send(Seq::Undo);
    EXPECT_EQ(Text(), c.before) << "nothing more to undo";
    for (int i = 0; i < c.steps; ++i) Send(Seq::Redo);
    EXPECT_EQ(Text(), c.after) << "redone";
  }
}

TEST_F(Memo, WhatTheUserEditsIsWhatTheLogCountsAndLists) {
  AppendLines(3);
  memo()->setCursorPosition({1, 4});
  Send(Qt::Key_Return);  // "line" / " 0"
  Type("!");
  // One empty line, three appended ones and one more from the split make 5. The log must count the
  // user's edits just like its own lines.
  EXPECT_EQ(form().Log().Count(), 5);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"", "line", "! 0", "line 1", "line 2"}));
  std::vector<std::string> listed;
  // The callback gets views, so the lines are copied into strings before they are compared.
  form().Log().ForEachLine([&](std::string_view line) { listed.emplace_back(line); });
  EXPECT_EQ(listed, LogLines());
}

TEST_F(Memo, SelectAllAndCopyPutTheWholeTextOnTheClipboard) {
  AppendLines(2000);
  Send(QKeySequence::SelectAll);
  EXPECT_TRUE(memo()->hasSelection());
  Send(QKeySequence::Copy);
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_EQ(copied, memo()->toPlainText());
  // The leading break belongs to the empty line a fresh log starts with. Together with the
  // trailing break checked next, this shows that the selection covers the text from its very start
  // to behind the last line.
  EXPECT_TRUE(copied.startsWith(QStringLiteral("\nline 0\nline 1\n")));
  EXPECT_TRUE(copied.endsWith(QStringLiteral("line 1999\n")));
}

TEST_F(Memo, TheMouseSelectsByDraggingClickingWithShiftAndDoubleAndTripleClicks) {
  memo()->setPlainText(QStringLiteral("alpha beta\ngamma delta\n"));
  const QString first = QStringLiteral("alpha beta"), second = QStringLiteral("gamma delta");
  // A drag from the second letter of the first line to the third of the second.
  Mouse(QEvent::MouseButtonPress, PointOf(0, first, 1), Qt::LeftButton, Qt::LeftButton);
  // The left button held during the move is what makes it a drag.
  Mouse(QEvent::MouseMove, PointOf(1, second, 3), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, PointOf(1, second, 3), Qt::LeftButton, Qt::NoButton);
  // Both ends are character boundaries: column 1 leaves out the "a" of "alpha", and column 3 of
  // the second line takes in "gam".
  EXPECT_EQ(memo()->selectedText().toStdString(), "lpha beta\ngam");
  // A click places the cursor; a click with Shift extends from there.
  Click(PointOf(0, first, 6));
  EXPECT_FALSE(memo()->hasSelection());
  EXPECT_EQ(memo()->cursorPosition(), (TextPos{0, 6}));
  // The plain click at column 6 of the first line is the anchor. Extending to column 5 of the
  // second line takes "beta", the break and "gamma".
  Click(PointOf(1, second, 5), Qt::ShiftModifier);
  EXPECT_EQ(memo()->selectedText().toStdString(), "beta\ngamma");
  // A double click takes a word, a third click the whole line.
  const QPoint word = PointOf(1, second, 8);
  // Qt reports a double click as press, release, double click, release: the second press is
  // replaced by the double click event. The point at column 8 lies inside "delta".
  Mouse(QEvent::MouseButtonPress, word, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, word, Qt::LeftButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonDblClick, word, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, word, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(memo()->selectedText().toStdString(), "delta");
  // Qt has no triple click event; the third click arrives as an ordinary press. The widget has to
  // connect it with the double click just before, at the same point, to take the whole line.
  Mouse(QEvent::MouseButtonPress, word, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, word, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(memo()->selectedText().toStdString(), "gamma delta\n");
  // The selection goes where copy and cut take it.
  Send(QKeySequence::Cut);
  // The line was selected with its break, so cutting it leaves no empty line behind.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "gamma delta\n");
  EXPECT_EQ(Text(), "alpha beta\n");
}

TEST_F(Memo, TheContextMenuOffersTheEditsThatApply) {
  memo()->setPlainText(QStringLiteral("abc\n"));
  memo()->setCursorPosition({0, 3});
  // Typing a letter gives the menu something to undo; setting the text would not.
  Type("d");
  memo()->setCursorPosition({0, 0});
  // With `true` the anchor stays at {0, 0} and the selection grows to "ab", which enables Cut,
  // Copy and Delete.
  memo()->setCursorPosition({0, 2}, true);
  // An empty clipboard is what disables Paste in the first menu.
  QGuiApplication::clipboard()->clear();
  using Items = std::vector<std::pair<std::string, bool>>;
  // The menu's items with their enabled state, as the box offers them.
  auto items_of = [](const QMenu& menu) {
    Items items;
    // Separators are skipped, and a label is cut at the tab that precedes its shortcut and
    // stripped of its ampersand, so the comparison does not depend on the platform's key names.
    for (QAction* a : menu.actions()) {
      if (a->isSeparator()) continue;
      items.emplace_back(
          a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).toStdString(),
          a->isEnabled());
    }
    return items;
  };
  std::unique_ptr<QMenu> menu(memo()->createStandardContextMenu());
  EXPECT_EQ(items_of(*menu), (Items{{"Undo", true},
                                    {"Redo", false},
                                    {"Cut", true},
                                    {"Copy", true},
                                    {"Paste", false},
                                    {"Delete", true},
                                    {"Select All", true}}));
  // This index counts separators, unlike the ones in `items_of`: Undo, Redo, a separator, Cut,
  // then Copy at 4. The label is checked before the action is triggered, so that a changed order
  // cannot trigger another one.
  QAction* copy = menu->actions().at(4);
  ASSERT_EQ(copy->text().section(QLatin1Char('\t'), 0, 0).toStdString(), "&Copy");
  copy->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "ab");
  // Copying has filled the clipboard, and a newly made menu must now offer Paste. With separators
  // left out, index 4 is Paste.
  menu.reset(memo()->createStandardContextMenu());
  EXPECT_EQ(items_of(*menu).at(4), (std::pair<std::string, bool>{"Paste", true}));
  // The old menu is destroyed first, so the search below cannot find it in place of the one the
  // event opens.
  menu.reset();
  // The right button opens that menu where it was pressed.
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10),
                      memo()->viewport()->mapToGlobal(QPoint(10, 10)));
  // The handler must return with the menu still open and parented under the widget. A menu run in
  // a blocking loop would hold the test here.
  QApplication::sendEvent(memo()->viewport(), &e);
  QMenu* shown = memo()->findChild<QMenu*>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(items_of(*shown).size(), 7u);
  shown->close();
}

TEST_F(Memo, LongLinesWrapIntoRowsThatTheCursorWalks) {
  // 60 letters, a space and 300 more make 361 characters. The second word is meant to be too long
  // for one row, so wrapping has to break inside a word as well as at the space.
  const std::string long_line = std::string(60, 'a') + " " + std::string(300, 'b');
  form().Log().Append(long_line);
  form().Log().Flush();
  memo()->setCursorPosition({1, 0});
  // The end-of-line key goes to the end of the row on screen, not of the whole line, so the column
  // must lie strictly between 0 and 361.
  Send(QKeySequence::MoveToEndOfLine);
  const TextPos row_end = memo()->cursorPosition();
  EXPECT_EQ(row_end.line, 1u);
  EXPECT_GT(row_end.column, 0u);
  EXPECT_LT(row_end.column, long_line.size()) << "the first row ends before the line does";
  int rows = 1;
  for (; memo()->cursorPosition().line == 1 && rows < 100; ++rows)
    Send(QKeySequence::MoveToNextLine);
  EXPECT_GE(rows, 3) << "the line takes three rows or more";
  // Below the long line there is just the empty last line, so the cursor is at its column 0. One
  // step back crosses the break and lands at {1, 361}.
  Send(QKeySequence::MoveToPreviousChar);
  EXPECT_EQ(memo()->cursorPosition(), (TextPos{1, long_line.size()}));
  // Wrapping is a matter of display: the log still has its empty first line and the long one, with
  // no breaks added.
  EXPECT_EQ(form().Log().Count(), 2);
  EXPECT_EQ(form().Log().Line(1), long_line);
}

TEST_F(Memo, NoScrollBarsButTheWheelAndTheKeysScroll) {
  EXPECT_FALSE(memo()->verticalScrollBar()->isVisible());
  EXPECT_FALSE(memo()->horizontalScrollBar()->isVisible());
  AppendLines(1000);
  // The topmost line while the end is in view. The checks below measure against it, so they do not
  // depend on the window's height.
  const std::size_t end_top = memo()->firstVisibleBlock();
  EXPECT_GT(end_top, 900u) << "appended lines scroll the end into view";
  Wheel(1);  // one notch up: three rows
  EXPECT_EQ(memo()->firstVisibleBlock(), end_top - 3);
  Wheel(-1);
  EXPECT_EQ(memo()->firstVisibleBlock(), end_top);
  Wheel(-5);
  // Five notches down would be fifteen rows, but the view is already at its lowest position and
  // must stay there.
  EXPECT_EQ(memo()->firstVisibleBlock(), end_top) << "never beyond the last screenful";
  Send(QKeySequence::MoveToStartOfDocument);
  EXPECT_EQ(memo()->firstVisibleBlock(), 0u);
  Send(Qt::Key_Down, Qt::ControlModifier);  // one row, the cursor stays
  EXPECT_EQ(memo()->firstVisibleBlock(), 1u);
  EXPECT_EQ(memo()->cursorPosition(), (TextPos{0, 0}));
  Send(QKeySequence::MoveToNextPage);
  const std::size_t page = memo()->firstVisibleBlock();
  EXPECT_GT(page, 20u);
  EXPECT_GE(memo()->cursorPosition().line, page) << "the cursor went with the page";
  Send(QKeySequence::MoveToPreviousPage);
  // Ctrl+Down had left the view one row below the top, so a page down and a page up may end at row
  // 0 or row 1.
  EXPECT_LE(memo()->firstVisibleBlock(), 1u);
  Send(QKeySequence::MoveToEndOfDocument);
  EXPECT_EQ(memo()->firstVisibleBlock(), end_top);
  EXPECT_EQ(memo()->cursorPosition(), (TextPos{1001, 0}));
}

TEST_F(Memo, ItPaintsTheLinesOnScreenAndNothingOnceCleared) {
  AppendLines(100, "XXXXXXXXXXXXXXXXXXXXXXXX ");
  const int height = memo()->viewport()->height();
  EXPECT_GT(TextPixels(height - 40, height), 0) << "the end of the log is on screen";
  EXPECT_GT(TextPixels(0, 40), 0) << "a full screen of lines";
  Press(form().Button12);
  // The cursor is not painted here, so a single dark pixel would be a leftover of the old text.
  EXPECT_EQ(TextPixels(0, height), 0);
}

// Lines appended at the end move the picture and paint only the rows that
// changed; what the window shows must still be what a whole paint draws,
// whatever stood on screen before: a short or a full log, wrapped rows, the
// cursor drawn, appends that come before the last one was painted, a view
// scrolled up, a selection or a cursor elsewhere that disappear.
TEST_F(Memo, AppendedLinesShowWhatAWholePaintShows) {
  const std::string wrapping = std::string(150, 'w') + " " + std::string(120, 'v');
  // Painted, and (on a window system) drawn by its server.
  const auto paint = [] {
    // Processing events carries out the pending repaint, and the sync waits until the window
    // system has taken it in. Without both, the screen grab could show an earlier picture.
    QApplication::processEvents();
    QGuiApplication::sync();
  };
  // `ahead` may be empty; it sets up what stands on screen, or is still unpainted, just before a
  // batch arrives. The batches add up: {1, 3, 8, 30, 2} takes an empty log to 44 lines in five
  // comparisons.
  struct Case {
    const char* name;
    int before;                        // lines in the log first
    std::string text;                  // of each line
    bool focused;                      // the cursor is drawn
    std::vector<int> batches;          // lines appended, each batch flushed, then painted
    std::function<void(Memo&)> ahead;  // before each batch
  };
  const Case cases[] = {
      {"into an empty log, a few at a time", 0, "0123ABCD   4567", false, {1, 3, 8, 30, 2}, {}},
      {"into a full log, a tick's lines at a time",
       300,
       "89EF0123   ",
       false,
       {8, 7, 8, 58, 1, 200, 8},
       {}},
      {"with the cursor drawn", 300, "cursor line", true, {1, 8, 2}, {}},
      {"wrapped lines", 40, wrapping, true, {1, 2, 5, 1}, {}},
      {"two appends before a paint",
       300,
       "twice",
       false,
       {3, 4, 5},
       [](Memo& m) { m.AppendLines(2, "again "); }},
      {"after scrolling up",
       300,
       "scrolled",
       false,
       {3, 3},
       [&](Memo& m) {
         // Two notches leave the view six rows above the end. It has to be painted there, or the
         // screen would still show the end when the batch arrives.
         m.Wheel(2);
         paint();
       }},
      {"a selection drops",
       300,
       "selected",
       true,
       {2, 2},
       [&](Memo& m) {
         m.memo()->setCursorPosition({290, 1}, true);
         paint();
       }},
      {"a cursor elsewhere moves to the end",
       300,
       "moved",
       true,
       {2, 2},
       [&](Memo& m) {
         m.memo()->setCursorPosition({295, 3});
         paint();
       }},
  };
  // The flash time is a setting of the whole application, so the old value is kept for the end of
  // the test.
  const int flash = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);  // the cursor stays as drawn
  for (const Case& c : cases) {
    Press(form().Button12);
    AppendLines(c.before, c.text);
    if (c.focused) {
      // A widget has keyboard focus just while its window is active, so the window is activated
      // first; otherwise the cursor would not be drawn.
      QApplication::setActiveWindow(&form());
      memo()->setFocus();
    } else {
      memo()->clearFocus();
    }
    paint();
    for (const int batch : c.batches) {
      if (c.ahead) c.ahead(*this);
      AppendLines(batch, c.text);
      paint();
      // If the focus were lost or gained on the way, the pictures would no longer cover the cursor
      // state this case is about.
      ASSERT_EQ(memo()->hasFocus(), c.focused) << c.name;
      QWidget* view = memo()->viewport();
      const QPoint at = view->mapTo(&form(), QPoint(0, 0));
      // This reads the pixels the window really shows, cut to the view's rectangle, whereas grab()
      // below has the view paint itself anew. Both are converted to one format so that the
      // comparison is about colours and not storage.
      const QImage shown =
          form()
              .screen()
              ->grabWindow(form().winId(), at.x(), at.y(), view->width(), view->height())
              .toImage()
              .convertToFormat(QImage::Format_RGB32);
      const QImage whole = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(shown.size(), whole.size()) << c.name;
      EXPECT_TRUE(shown == whole) << c.name << ", after " << batch << " lines";
    }
  }
  QApplication::setCursorFlashTime(flash);
}

TEST_F(Memo, AppendedLinesMoveTheCursorToTheEndAndDropASelection) {
  memo()->setPlainText(QStringLiteral("abc\n"));
  memo()->setCursorPosition({0, 0});
  memo()->setCursorPosition({0, 2}, true);
  form().Log().Append("new");
  form().Log().Flush();
  EXPECT_FALSE(memo()->hasSelection());
  EXPECT_EQ(memo()->cursorPosition(), (TextPos{2, 0}));
  Type("typed");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"abc", "new", "typed"}));
}

// A line arriving on the empty last line the user's history ends on: undo
// and redo put the user's text back beside the received line, never in it.
TEST_F(Memo, UndoAndRedoNeverWriteIntoAReceivedLine) {
  const std::string listing = "0000: 00000001 00000002";
  struct Case {
    const char* name;
    std::function<void(Memo&)> before;  // the user's keys before the line arrives
    std::function<void(Memo&)> after;   // and after
    std::vector<std::string> lines;
  };
  // In the first case the undo takes back the deletion, so "x" returns on a line above the
  // listing. In the third, both the break and "abc" are undone, and no empty line may remain above
  // the listing.
  const Case cases[] = {
      {"x typed and deleted, then undone",
       [](Memo& m) {
         m.Type("x");
         m.Send(Qt::Key_Backspace);
       },
       [](Memo& m) { m.Send(QKeySequence::Undo); },
       {"x", listing}},
      {"abc typed and undone, then redone",
       [](Memo& m) {
         m.Type("abc");
         m.Send(QKeySequence::Undo);
       },
       [](Memo& m) { m.Send(QKeySequence::Redo); },
       {"abc", listing}},
      {"a typed line, undone to the start",
       [](Memo& m) {
         m.Type("abc");
         m.Send(Qt::Key_Return);
       },
       [](Memo& m) {
         m.Send(QKeySequence::Undo);
         m.Send(QKeySequence::Undo);
       },
       {listing}},
      {"undone and redone twice over",
       [](Memo& m) {
         m.Type("ab");
         m.Send(Qt::Key_Return);
         m.Send(Qt::Key_Return);
         m.Send(Qt::Key_Backspace);
       },
       [](Memo& m) {
         // Four undos go back past the Backspace, both breaks and "ab"; four redos return. The
         // second break and the Backspace cancel out, so one line "ab" is left above the listing.
         for (int i = 0; i < 4; ++i) m.Send(QKeySequence::Undo);
         for (int i = 0; i < 4; ++i) m.Send(QKeySequence::Redo);
       },
       {"ab", listing}},
  };
  for (const Case& c : cases) {
    // Clearing also drops the undo history, so the undos of one case cannot reach into the case
    // before it.
    Press(form().Button12);
    c.before(*this);
    form().Log().Append(listing);
    form().Log().Flush();
    c.after(*this);
    EXPECT_EQ(LogLines(), c.lines) << c.name;
  }
}

TEST_F(Memo, ClearLinesForgetsWhatCouldBeUndone) {
  Type("typed");
  Press(form().Button12);
  Send(QKeySequence::Undo);
  // The undo must bring back neither the text nor an empty line: a cleared log counts 0 lines,
  // unlike a fresh one.
  EXPECT_EQ(form().Log().Count(), 0);
  EXPECT_EQ(Text(), "");
}

TEST_F(Memo, TheUserEditsWhileAHandlerRunsAndItsLinesArriveWhenItEnds) {
  // The lambda runs as a handler of the program would, and what it appends waits until it ends. No
  // flush is called here; the end of the run has to deliver the line.
  app->Run(this, [&] {
    form().Log().Append("from the handler");
    memo()->setCursorPosition({0, 0});
    Type("typed meanwhile");
    EXPECT_EQ(Text(), "typed meanwhile\n") << "the handler's line is not shown yet";
    // The count already includes the waiting line, although the widget's text does not show it
    // yet: one typed line and one still to come.
    EXPECT_EQ(form().Log().Count(), 2);
  });
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"typed meanwhile", "from the handler"}));
}

}  // namespace
}  // namespace brunsvoll::testing
