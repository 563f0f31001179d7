#include "app/memolog.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "core/application.h"

namespace brunsvoll {

MemoLog::MemoLog(QPlainTextEdit* memo, Observer* observer) : memo_(memo), observer_(observer) {}

int MemoLog::WidgetCount() const {
  const QTextDocument* doc = memo_->document();
  const int blocks = doc->blockCount();
  return doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

int MemoLog::Count() const { return WidgetCount() + pending_count_; }

void MemoLog::Append(std::string_view line) {
  if (observer_) observer_->LogLine(line);
  pending_ += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  pending_ += QLatin1Char('\n');
  ++pending_count_;
}

void MemoLog::Flush() {
  if (pending_count_ == 0) return;
  QTextCursor cursor(memo_->document());
  cursor.movePosition(QTextCursor::End);
  // A last line the user typed without a line break is ended first, so the
  // appended lines start below it.
  if (memo_->document()->lastBlock().length() > 1) cursor.insertText(QStringLiteral("\n"));
  cursor.insertText(pending_);
  pending_.clear();
  pending_count_ = 0;
  memo_->setTextCursor(cursor);
  memo_->ensureCursorVisible();
}

void MemoLog::Clear() {
  pending_.clear();
  pending_count_ = 0;
  memo_->clear();
}

std::string MemoLog::Line(int index) {
  Flush();
  return memo_->document()->findBlockByNumber(index).text().toStdString();
}

void MemoLog::ForEachLine(const std::function<void(std::string_view line)>& visit) {
  Flush();
  const int count = WidgetCount();
  QTextBlock block = memo_->document()->begin();
  QByteArray utf8;
  for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) {
    utf8 = block.text().toUtf8();
    visit(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  }
}

}  // namespace brunsvoll
