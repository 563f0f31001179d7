// The windows while a handler waits on the port: they paint and answer the
// user, what the user starts meanwhile runs after the waiting handler in the
// order it came, and the handler itself does exactly what it did when the
// wait held the thread. The user's input is posted as the window system
// delivers it; the test acts at fixed moments inside the 200 ms wait.
#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "board.h"
#include "core/workspace.h"
#include "events.h"
#include "graph/Unit2.h"
#include "ui/logview.h"
#include "user_input.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
 public:
  // The filter sees the widget's events before the widget does. Qt drops it when the counter is
  // destroyed, so a counter may live on the stack of a test.
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False passes the event on, so the widget still paints itself.
    return false;
  }
};

class LiveWait : public Workbench {
 protected:
  // Types the board's port name into the port field and presses the connect button. A dialog at
  // this point would mean that the connection failed.
  void ConnectToBoard() {
    form().Edit4->setText(QString::fromStdString(board.name()));
    Press(form().Button4);
    ASSERT_TRUE(dialogs.calls.empty());
  }
  // Runs `act` `after` the next press begins, inside its wait.
  void During(std::chrono::milliseconds after, std::function<void()> act) {
    // The time runs from this call, not from the press, so call it right before pressing. The
    // timer can fire only while events are processed, which during a press means inside the
    // handler's wait.
    QTimer::singleShot(after, &form(), std::move(act));
  }
  // Presses `button` and returns how long the press took.
  Clock::duration TimedPress(QAbstractButton* button) {
    // A steady clock, so that a change of the system time cannot distort the measured wait.
    const auto start = Clock::now();
    Press(button);
    return Clock::now() - start;
  }
  // Whether the handler started by the last press still waits: it has not
  // set its status yet.
  bool StillWaiting(std::size_t statuses_before) {
    // Both halves are needed: the program may be busy with a later handler once this one has
    // reported its status.
    return app->Busy() && observer.statuses.size() == statuses_before;
  }
  // `from` is a count of lines taken earlier, so it is also the index of the first line that came
  // after.
  std::vector<std::string> LinesSince(std::size_t from) {
    return {observer.lines.begin() + static_cast<std::ptrdiff_t>(from), observer.lines.end()};
  }
  // The lines one press of `button` appends, on its own.
  std::vector<std::string> LinesOf(QAbstractButton* button) {
    const std::size_t before = observer.lines.size();
    Press(button);
    return LinesSince(before);
  }
  std::string Status() { return form().Edit2->text().toStdString(); }

  Board board;
};

// The input is posted at 20 ms and its effects are read at 100 ms, halfway through the 200 ms
// read. The results are kept in `seen` and checked after the press, when the handler is done.
TEST_F(LiveWait, WhileAReadWaitsTheWindowsPaintAndAnswerTheUser) {
  ConnectToBoard();
  Press(form().Button18);
  TForm2* graph = Form2;
  ASSERT_TRUE(graph->isVisible());
  QCheckBox* box = form().CheckBox(13);
  // On a screen smaller than the layout, the user scrolls to the box first.
  form().findChild<QScrollArea*>()->ensureWidgetVisible(box);
  PaintCounter box_paints(box);
  form().Log().Append("one line");
  form().Log().Flush();
  // Enough lines to push the top of the log out of view. Scrolling up can lower the first visible
  // block only if it is above 0.
  for (int i = 0; i < 200; ++i) form().Log().Append("a line to scroll by " + std::to_string(i));
  form().Log().Flush();
  const std::size_t scrolled_from = form().Memo1->firstVisibleBlock();
  // In the menu bar's own coordinates, which the posted click uses too.
  const QRect file_title = form().menuBar()->actionGeometry(form().File1->menuAction());
  const QSize graph_size = graph->size();
  const QPoint graph_place = graph->windowHandle()->position();
  const std::size_t statuses = observer.statuses.size();

  struct {
    // All start false, so a look that never took place fails the checks below.
    bool waiting = false, ticked = false, painted = false, typed = false, edited = false,
         scrolled = false, menu_open = false, resized = false, moved = false;
  } seen;
  During(20ms, [&] {
    PostClick(box, QPoint(8, box->height() / 2));
    PostKey(form().Memo1, Qt::Key_Z, QStringLiteral("z"));
    PostKey(form().Edit5, Qt::Key_7, QStringLiteral("7"));
    PostWheel(form().Memo1->viewport(), 3);
    // Comes after the other clicks and keys, because an open popup menu takes the mouse and
    // keyboard input for itself.
    PostClick(form().menuBar(), file_title.center());
    graph->windowHandle()->setGeometry(
        QRect(graph_place + QPoint(40, 30), graph_size + QSize(100, 50)));
  });
  During(100ms, [&] {
    seen.waiting = StillWaiting(statuses);
    seen.ticked = box->isChecked();
    seen.painted = box_paints.paints > 0;
    seen.typed = form().Memo1->toPlainText().endsWith(QStringLiteral("z"));
    seen.edited = form().Edit5->text() == QStringLiteral("1117");
    seen.scrolled = form().Memo1->firstVisibleBlock() < scrolled_from;
    seen.menu_open = form().File1->isVisible();
    // The picture must have been redrawn at the new size too, not only the window stretched.
    seen.resized = graph->size() == graph_size + QSize(100, 50) &&
                   graph->Picture().size() == graph_size + QSize(100, 50);
    seen.moved = graph->windowHandle()->position() == graph_place + QPoint(40, 30);
    // Closes the popup again, so that it does not hold the input for the rest of the test.
    form().File1->hide();
  });
  const auto took = TimedPress(form().Button5);

  EXPECT_TRUE(seen.waiting) << "the read was still waiting when the test looked";
  EXPECT_TRUE(seen.ticked) << "a check box ticks";
  EXPECT_TRUE(seen.painted) << "and is painted";
  EXPECT_TRUE(seen.typed) << "the log can be typed in";
  EXPECT_TRUE(seen.edited) << "an edit box can be typed in";
  EXPECT_TRUE(seen.scrolled) << "the log scrolls";
  EXPECT_TRUE(seen.menu_open) << "a menu opens";
  EXPECT_TRUE(seen.resized) << "a window resizes";
  EXPECT_TRUE(seen.moved) << "a window moves";
  EXPECT_GE(took, 200ms) << "the read still waits its whole time-out";
  // The board sent nothing, so the read runs out of time and reports zero, without a dialog.
  EXPECT_EQ(Status(), "Zero bytes read");
  EXPECT_TRUE(dialogs.calls.empty());
}

// Each button is first pressed alone to learn its lines. The expected listing is then put together
// from these pieces in the order the presses came.
TEST_F(LiveWait, WhatIsStartedDuringAWaitRunsAfterItOnceInTheOrderItCame) {
  ConnectToBoard();
  const auto twiddles = LinesOf(form().Button11);
  const auto pattern = LinesOf(form().Button19);
  ASSERT_FALSE(twiddles.empty());
  ASSERT_FALSE(pattern.empty());
  const std::string bytes = Stream(40, 7);
  board.Send(bytes);
  // Taken after the two trial presses, so that their lines are not counted as output of the read.
  const std::size_t lines = observer.lines.size(), statuses = observer.statuses.size();

  bool nothing_ran_yet = false;
  During(20ms, [&] {
    PostClick(form().Button11);  // "Calculate Twiddles"
    PostClick(form().Button19);  // "Test"
    PostClick(form().Button11);  // again, while the first is still waiting its turn
    // Two ticks fall due, after the presses.
    QMetaObject::invokeMethod(form().Timer1, "timeout", Qt::QueuedConnection);
    // Emits the timer's signal through the event queue, so the ticks come without the timer
    // running or its interval passing.
    QMetaObject::invokeMethod(form().Timer1, "timeout", Qt::QueuedConnection);
  });
  During(100ms,
         [&] { nothing_ran_yet = StillWaiting(statuses) && observer.lines.size() == lines; });
  Press(form().Button5);

  EXPECT_TRUE(nothing_ran_yet) << "nothing started during the wait ran inside it";
  // The read's dump comes first, as it was already running. Button11 was pressed twice but adds
  // its lines only once.
  std::vector<std::string> expected = DumpLines(bytes);
  expected.insert(expected.end(), twiddles.begin(), twiddles.end());
  expected.insert(expected.end(), pattern.begin(), pattern.end());
  EXPECT_EQ(LinesSince(lines), expected)
      << "the read's listing, then each press once, in the order they came";
  EXPECT_EQ(LinesSince(lines).size(), expected.size());
  const std::vector<std::string> after(
      observer.statuses.begin() + static_cast<std::ptrdiff_t>(statuses), observer.statuses.end());
  // The press's read takes all 40 bytes and leaves none for the ticks. Two ticks give one further
  // status, not two.
  EXPECT_EQ(after, (std::vector<std::string>{"40 bytes read", "Zero bytes read"}))
      << "the press's read, then one read for both ticks";
}

// Sends 30 bytes at 30 ms and 40 more at 40 ms, so the single read has to gather 70 bytes from two
// arrivals.
TEST_F(LiveWait, TheReadTakesWhatArrivesDuringItAndErasesByTheBoxAsSetAtItsEnd) {
  ConnectToBoard();
  // A line that must be gone at the end, which shows that the erasing took place.
  form().Log().Append("older");
  const std::string bytes = Stream(70, 3);
  During(30ms, [&] { board.Send(bytes.substr(0, 30)); });
  During(40ms, [&] {
    board.Send(bytes.substr(30));
    PostClick(form().CheckBox(1), QPoint(8, 8));  // "Erase data"
  });
  const auto took = TimedPress(form().Button5);
  EXPECT_GE(took, 200ms) << "4096 bytes never came: the read ends at its time-out";
  // Bounds the wait from above, so that arriving bytes do not keep prolonging it.
  EXPECT_LT(took, 1s);
  EXPECT_TRUE(form().CheckBox(1)->isChecked());
  EXPECT_EQ(Status(), "70 bytes read") << "what arrived during the wait";
  std::vector<std::string> lines;
  for (int i = 0; i < form().Log().Count(); ++i) lines.push_back(form().Log().Line(i));
  EXPECT_EQ(lines, DumpLines(bytes)) << "erased by the box ticked during the wait";
}

TEST_F(LiveWait, AWriteKeepsTheWindowAnsweringAndCountsWhatWentWithinItsTime) {
  ConnectToBoard();
  // The board stops reading: its queue is full.
  ASSERT_EQ(fcntl(board.line(), F_SETFL, fcntl(board.line(), F_GETFL) | O_NONBLOCK), 0);
  // Filler that goes in ahead of the program's own bytes, so it also comes out first.
  const std::string fill(4096, 'f');
  std::size_t filled = 0;
  // Partial writes count by what they took. Since the descriptor does not block, a full queue
  // makes write() return -1 and ends the loop.
  for (ssize_t n; (n = write(board.line(), fill.data(), fill.size())) > 0;)
    filled += static_cast<std::size_t>(n);
  const std::string image = Stream(kTxBufSize, 11);
  std::copy(image.begin(), image.end(), workspace::tx_buf.begin());
  // The buffer is filled to its full size, so the length has to say so before the write is
  // pressed.
  workspace::tx_len = kTxBufSize;
  const std::size_t statuses = observer.statuses.size();
  QCheckBox* box = form().CheckBox(2);
  bool ticked_while_waiting = false;
  During(20ms, [&] { PostClick(box, QPoint(8, 8)); });
  During(100ms, [&] { ticked_while_waiting = StillWaiting(statuses) && box->isChecked(); });
  const auto took = TimedPress(form().Button3);

  EXPECT_TRUE(ticked_while_waiting);
  EXPECT_GE(took, 200ms);
  const std::string status = Status();
  ASSERT_TRUE(status.ends_with(" bytes transmitted")) << status;
  // Reads the leading digits and stops at the blank, so "512 bytes transmitted" gives 512. The
  // check above makes sure the status has that form.
  const std::size_t sent = std::stoul(status);
  EXPECT_LT(sent, image.size());
  const std::string arrived = board.TakeAll(300ms);
  // The reported count must agree with what reached the board, once the filler is taken off.
  EXPECT_EQ(arrived.size(), filled + sent);
  EXPECT_EQ(arrived.substr(filled), image.substr(0, sent)) << "only the counted bytes went";
}

// Three requests come during one read: a press, the close, and another press. They must take
// effect in that order after the read, and the last one not at all.
TEST_F(LiveWait, TheCloseBoxDuringAWaitEndsTheProgramOnceTheHandlerAndEarlierPressesHaveRun) {
  ConnectToBoard();
  const auto pattern = LinesOf(form().Button19);
  board.Send("\x01\x02\x03\x04");
  const std::size_t lines = observer.lines.size(), statuses = observer.statuses.size();
  bool kept_while_waiting = false;
  During(20ms, [&] { PostClick(form().Button19); });  // before the close: runs
  During(40ms, [&] {
    // Closes through the window handle, the way the window system would ask for it.
    form().windowHandle()->close();  // the close box
    PostClick(form().Button11);      // after it: the program has ended by then
  });
  During(100ms, [&] {
    // The window must stay up and the program alive while the handler still uses them.
    kept_while_waiting = StillWaiting(statuses) && form().isVisible() && !app->Terminated();
  });
  Press(form().Button5);

  EXPECT_TRUE(kept_while_waiting) << "nothing was torn down under the waiting handler";
  EXPECT_EQ(Status(), "4 bytes read") << "the handler ended as it would have";
  std::vector<std::string> expected = DumpLines("\x01\x02\x03\x04");
  expected.insert(expected.end(), pattern.begin(), pattern.end());
  // Button11's lines are missing from the expected list because its press came after the close.
  EXPECT_EQ(LinesSince(lines), expected) << "the press before the close ran, none after it";
  EXPECT_TRUE(app->Terminated()) << "then the close box ended the program, without a question";
  EXPECT_FALSE(form().isVisible());
  EXPECT_TRUE(dialogs.calls.empty());
}

// The No round has to come first: it leaves the program running, so the second round can press
// again.
TEST_F(LiveWait, ExitDuringAWaitAsksOnceTheHandlerHasEnded) {
  const struct {
    const char* name;
    bool yes;
  } answers[] = {{"answered No: nothing changes", false}, {"answered Yes: the program ends", true}};
  ConnectToBoard();
  for (const auto& a : answers) {
    dialogs.answers = {a.yes};
    // Forgets the earlier round's question, so that exactly one call is expected in each round.
    dialogs.calls.clear();
    const std::size_t statuses = observer.statuses.size();
    std::size_t statuses_when_asked = 0;
    // Runs while the question is open and notes how many statuses there were by then.
    dialogs.while_open = [&] { statuses_when_asked = observer.statuses.size(); };
    // Starts true, so that the check fails if the look at 100 ms never happens.
    bool asked_during_wait = true;
    During(20ms, [&] { form().Exit1->trigger(); });
    During(100ms, [&] { asked_during_wait = !dialogs.calls.empty() || !StillWaiting(statuses); });
    Press(form().Button5);
    // The callback refers to a variable of this round, so it is removed before that goes out of
    // scope.
    dialogs.while_open = nullptr;

    EXPECT_FALSE(asked_during_wait) << a.name;
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"confirm", "Confirm", "Sure to quit?"}}))
        << a.name;
    EXPECT_EQ(statuses_when_asked, statuses + 1) << a.name << ": asked after the read's status";
    EXPECT_EQ(app->Terminated(), a.yes) << a.name;
  }
}

TEST_F(LiveWait, TheGraphWindowsUpdateDuringAWaitPlotsWhatTheWaitBrought) {
  ConnectToBoard();
  Press(form().Button18);
  // Kept in its own pointer, as Form2 is read again after the second press of Button18 and both
  // pictures are compared at the end.
  TForm2* during = Form2;
  during->RadioButton2->setChecked(true);  // "Converted data"
  // Later drawing does not alter this copy, so it can serve as the picture from before the update.
  const QImage before = during->Picture();
  const std::size_t statuses = observer.statuses.size();
  const std::string answer = Stream(1024, 21);
  bool unchanged_while_waiting = false;
  During(20ms, [&] {
    board.Send(answer);
    PostClick(during->Button1);  // "Update"
  });
  During(100ms,
         [&] { unchanged_while_waiting = StillWaiting(statuses) && during->Picture() == before; });
  Press(form().Button5);
  EXPECT_TRUE(unchanged_while_waiting) << "Update waited for the read";
  EXPECT_EQ(Status(), "1024 bytes read");
  EXPECT_TRUE(dialogs.calls.empty());

  // The same Update pressed after the read draws the same picture.
  Press(form().Button18);
  TForm2* after = Form2;
  after->RadioButton2->setChecked(true);
  Press(after->Button1);
  // Rules out that the two pictures agree merely because neither update drew anything.
  EXPECT_NE(during->Picture(), before);
  EXPECT_EQ(during->Picture(), after->Picture());
}

TEST_F(LiveWait, EventLoopsEndingDuringAWaitDoNotCutTheReadShort) {
  ConnectToBoard();
  During(20ms, [&] {
    board.Send("\x0A\x0B\x0C");
    // What quitting the application does to every event loop of the thread.
    QCoreApplication::exit(0);
  });
  const auto took = TimedPress(form().Button5);
  EXPECT_GE(took, 200ms) << "the read still ran to its time-out";
  EXPECT_EQ(Status(), "3 bytes read");
  // The application's own loop clears the request to quit when it ends, so
  // that the loops of the next tests run again.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  // Returns almost at once, as the zero timer asks the loop to quit as soon as it runs.
  QCoreApplication::exec();
}

}  // namespace
}  // namespace brunsvoll::testing
