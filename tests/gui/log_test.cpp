// The log's line model: one empty line at start, none after "Clear lines",
// whole lines appended at the end, and what the user types is part of it.
#include "ui/logview.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using Log = Workbench;

TEST_F(Log, StartsWithOneEmptyLineSoTheFirstOutputIsTheSecondLine) {
  EXPECT_EQ(form().Log().Count(), 1);
  form().Log().Append("first output");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"", "first output"}));
  // The observer hears of appended lines only, not of the empty line there at the start.
  EXPECT_EQ(observer.lines, std::vector<std::string>{"first output"});
}

TEST_F(Log, ClearLinesLeavesNoLineAtAll) {
  form().Log().Append("a");
  Press(form().Button12);
  EXPECT_EQ(form().Log().Count(), 0);
  form().Log().Append("b");
  // An empty string still makes a line of its own.
  form().Log().Append("");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"b", ""}));
}

TEST_F(Log, LinesAppendedByAHandlerReachTheWidgetWhenItReturns) {
  // Runs the lines as a handler. The count includes both at once, while the widget's text is
  // checked only after the return.
  app->Run(this, [&] {
    form().Log().Append("one");
    form().Log().Append("two");
    EXPECT_EQ(form().Log().Count(), 3);
    EXPECT_EQ(observer.lines.size(), 2u) << "the observer sees each line at once";
  });
  // The leading break ends the empty first line, and the last one ends "two".
  EXPECT_EQ(form().Memo1->toPlainText().toStdString(), "\none\ntwo\n");
}

TEST_F(Log, WhatTheUserTypesIsPartOfTheLog) {
  Press(form().Button12);
  // Goes straight into the widget, bypassing Append, and must still be counted.
  form().Memo1->insertPlainText(QStringLiteral("typed by hand"));
  EXPECT_EQ(form().Log().Count(), 1);
  form().Log().Append("appended");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"typed by hand", "appended"}));
  Press(form().Button12);
  EXPECT_EQ(form().Log().Count(), 0);
}

TEST_F(Log, LongLinesWrapButStayOneLine) {
  const std::string long_line(400, 'x');
  form().Log().Append(long_line);
  // The empty first line and the long one, however many rows the latter wraps to.
  EXPECT_EQ(form().Log().Count(), 2);
  EXPECT_EQ(form().Log().Line(1), long_line);
}

}  // namespace
}  // namespace brunsvoll::testing
