// The log's line model over the QPlainTextEdit `Memo1`.
//
// The log is a text of lines, each ended by a line break; a trailing break
// does not start another line, so "" holds no line and "\n" one empty line.
// The widget's document holds exactly that text, including what the user
// types into it. Appended lines reach the observer at once and the widget in
// one insert per flush (after each handler and before each dialog), which
// keeps a handler's cost flat however long the log grows.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace brunsvoll {

class Observer;

class MemoLog {
 public:
  MemoLog(QPlainTextEdit* memo, Observer* observer);

  void Append(std::string_view line);
  void Clear();  // removes every line: the log then holds none
  int Count() const;
  // Line `index` (from 0) of the widget's text; flushes first.
  std::string Line(int index);
  void Flush();
  // Every line as it stands, in order, including what the user typed, as
  // UTF-8; lines appended and not yet shown are flushed first. A view is
  // valid only during its call.
  void ForEachLine(const std::function<void(std::string_view line)>& visit);

 private:
  int WidgetCount() const;

  QPlainTextEdit* memo_;
  Observer* observer_;
  QString pending_;  // lines not yet in the widget, each followed by '\n'
  int pending_count_ = 0;
};

}  // namespace brunsvoll
