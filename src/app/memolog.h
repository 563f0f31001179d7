// The log's line model over `Memo1`, the view of the log's own line store.
//
// The log is a text of lines, each ended by a line break; a trailing break
// does not start another line, so "" holds no line and "\n" one empty line.
// The store holds exactly that text, including what the user types into it.
// Appended lines reach the observer at once and the view at each flush
// (after each handler and before each dialog), so the view shows a handler's
// lines when it has ended or asks something, as it always has.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brunsvoll {

class LogView;
class Observer;

class MemoLog {
 public:
  MemoLog(LogView* memo, Observer* observer);

  void Append(std::string_view line);
  void Clear();  // removes every line: the log then holds none
  int Count() const;
  // Line `index` (from 0) of the log's text; flushes first.
  std::string Line(int index);
  void Flush();
  // Every line as it stands, in order, including what the user typed, as
  // UTF-8; lines appended and not yet shown are flushed first. A view is
  // valid only during its call.
  void ForEachLine(const std::function<void(std::string_view line)>& visit);

 private:
  LogView* memo_;
  Observer* observer_;
  std::vector<std::string> pending_;  // lines not yet in the view
};

}  // namespace brunsvoll
