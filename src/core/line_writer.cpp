#include "core/line_writer.h"

namespace brunsvoll {

bool LineWriter::WriteChunk() {
  if (!failed_ && !chunk_.empty()) failed_ = !file_.Write(chunk_.data(), chunk_.size());
  chunk_.clear();
  return !failed_;
}

void LineWriter::Add(std::string_view line) {
  ++lines_;
  if (failed_) return;
  if (chunk_.size() + line.size() + 1 > kChunk && !WriteChunk()) return;
  if (line.size() + 1 > kChunk) {
    // A line longer than a chunk goes out by itself.
    failed_ = !file_.Write(line.data(), line.size()) || !file_.Write("\n", 1);
    return;
  }
  chunk_ += line;
  chunk_ += '\n';
}

bool LineWriter::Commit() { return WriteChunk() && file_.Commit(); }

}  // namespace brunsvoll
