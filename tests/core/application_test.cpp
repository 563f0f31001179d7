/*
 * Runs handlers through Application::Run against recorded dialogs and checks what happens around
 * them: errors, waiting handlers, flushes and quitting. An error thrown in a handler ends that
 * handler and becomes an error box, and Run returns normally. A handler started while another
 * runs, or while a dialog is open, is kept and run after it, at most once for each key given as
 * Run's first argument. The tests create that overlap with the dialogs' while_open callback, which
 * starts further handlers from inside an open dialog.
 */
#include "core/application.h"

#include <gtest/gtest.h>

#include "core/numtext.h"
#include "recording_dialogs.h"

namespace brunsvoll {
namespace {

using testing::DialogCall;
using testing::RecordingDialogs;

class ApplicationTest : public ::testing::Test {
 protected:
  // Declared before app because members are built in this order and app's initializer uses it.
  RecordingDialogs dialogs;
  Application app{dialogs, PosixFiles()};
  std::vector<std::string> trace;
};

TEST_F(ApplicationTest, AnEscapingErrorEndsTheHandlerAndShowsTheStandardErrorBox) {
  int after = 0;
  app.Run(this, [&] {
    trace.push_back("logged before");
    StrToInt("$12G");
    ++after;
  });
  EXPECT_EQ(after, 0);
  EXPECT_EQ(trace, std::vector<std::string>{"logged before"});
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0],
            (DialogCall{"error", "brunsvoll", "'$12G' is not a valid integer value."}));
  // The program goes on: the next handler runs at once, so the error left
  // nothing running.
  app.Run(this, [&] { ++after; });
  EXPECT_EQ(after, 1);
}

TEST_F(ApplicationTest, TheErrorBoxShowsTheWholeTextOfAnEntryWithANul) {
  // The length is given because a string built from the bare literal would end at the NUL and hold
  // only "G".
  const std::string entry("G\0x", 3);
  app.Run(this, [&] { StrToInt(entry); });
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].text, "'" + entry + "' is not a valid integer value.");
}

TEST_F(ApplicationTest, HandlersStartedWhileOneRunsWaitForItAndAreNotDoubled) {
  // Two variables for two distinct addresses: the address is the key by which a waiting handler is
  // recognised.
  const int timer = 0, other = 0;
  dialogs.while_open = [&] {
    // Two ticks and another control fall due while the dialog is open.
    app.Run(&timer, [&] { trace.push_back("tick"); });
    // The same key as the tick already waiting, so this one is dropped and the earlier closure is
    // the one that runs.
    app.Run(&timer, [&] { trace.push_back("tick again"); });
    app.Run(&other, [&] { trace.push_back("other"); });
    trace.push_back("dialog closes");
  };
  app.Run(this, [&] {
    trace.push_back("handler starts");
    app.MessageBox("Error", "FileOpen error");
    trace.push_back("handler ends");
  });
  EXPECT_EQ(trace, (std::vector<std::string>{"handler starts", "dialog closes", "handler ends",
                                             "tick", "other"}));
}

TEST_F(ApplicationTest, TicksWaitWhileTheErrorBoxIsOpen) {
  const int timer = 0;
  // The dialog that calls this is the error box Run opens for the throw below, after the handler's
  // body has ended.
  dialogs.while_open = [&] { app.Run(&timer, [&] { trace.push_back("tick"); }); };
  app.Run(this, [&] {
    trace.push_back("handler");
    throw EConvertError("'x' is not a valid integer value");
  });
  EXPECT_EQ(trace, (std::vector<std::string>{"handler", "tick"}));
}

TEST_F(ApplicationTest, IsBusyWhileAHandlerOrItsErrorBoxRunsAndOnlyThen) {
  std::vector<bool> busy;
  dialogs.while_open = [&] { busy.push_back(app.Busy()); };
  busy.push_back(app.Busy());
  app.Run(this, [&] {
    busy.push_back(app.Busy());
    StrToInt("x");
  });
  busy.push_back(app.Busy());
  EXPECT_EQ(busy, (std::vector<bool>{false, true, true, false}))
      << "before, in the handler, in its error box, after";
}

TEST_F(ApplicationTest, FlushesBeforeEveryDialogAndAfterEveryHandler) {
  int flushes = 0;
  app.AddFlush([&] { ++flushes; });
  app.Run(this, [&] {
    app.MessageBox("Error", "x");
    EXPECT_EQ(flushes, 1);
    app.Confirm("Confirm", "Sure to quit?");
    EXPECT_EQ(flushes, 2);
  });
  // One flush before each of the two dialogs and a third when the handler ends.
  EXPECT_EQ(flushes, 3);
}

TEST_F(ApplicationTest, TerminateCallsQuitOnce) {
  int quits = 0;
  app.SetQuit([&] { ++quits; });
  EXPECT_FALSE(app.Terminated());
  app.Terminate();
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace brunsvoll
