#include "app/memolog.h"

#include "core/observer.h"
#include "ui/logview.h"

namespace brunsvoll {

MemoLog::MemoLog(LogView* memo, Observer* observer) : memo_(memo), observer_(observer) {}

int MemoLog::Count() const {
  return static_cast<int>(memo_->store().LineCount() + pending_.size());
}

void MemoLog::Append(std::string_view line) {
  if (observer_) observer_->LogLine(line);
  pending_.emplace_back(line);
}

void MemoLog::Flush() {
  if (pending_.empty()) return;
  // A last line the user typed without a line break is ended first, so the
  // appended lines start below it.
  memo_->appendLines(pending_);
  pending_.clear();
}

void MemoLog::Clear() {
  pending_.clear();
  memo_->clear();
}

std::string MemoLog::Line(int index) {
  Flush();
  if (index < 0 || static_cast<std::size_t>(index) >= memo_->store().BlockCount()) return {};
  return std::string(memo_->store().Block(static_cast<std::size_t>(index)));
}

void MemoLog::ForEachLine(const std::function<void(std::string_view line)>& visit) {
  Flush();
  memo_->store().ForEachLine(visit);
}

}  // namespace brunsvoll
