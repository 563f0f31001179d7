/*
 * Gathers lines into chunks for a ReplacingFile and commits them together. `written_` keeps the
 * first failure: from then on lines are still counted but dropped, and Commit returns that failure
 * without committing.
 */
#include "core/line_writer.h"

#include <memory>

namespace brunsvoll {

void LineWriter::Put(const void* data, std::size_t count) {
  if (written_) written_ = file_.Write(data, count);
}

Result<> LineWriter::WriteChunk() {
  if (!chunk_.empty()) Put(chunk_.data(), chunk_.size());
  chunk_.clear();
  return written_;
}

void LineWriter::Add(std::string_view line) {
  ++lines_;
  if (!written_) return;
  // The 1 is for the line feed. Gathered lines go out first, so that a long line written directly
  // keeps its place.
  if (chunk_.size() + line.size() + 1 > kChunk && !WriteChunk()) return;
  if (line.size() + 1 > kChunk) {
    // A line longer than a chunk goes out by itself.
    Put(line.data(), line.size());
    // Skipped by Put if the line itself failed.
    Put("\n", 1);
    return;
  }
  chunk_ += line;
  chunk_ += '\n';
}

Result<> LineWriter::Commit() {
  if (const Result<> written = WriteChunk(); !written) return written;
  return file_.Commit();
}

Result<std::size_t> SaveLines(FileLayer& files, const std::string& path, const LineSource& source) {
  // Destroyed uncommitted, the file removes what it wrote.
  const Result<std::unique_ptr<ReplacingFile>> file = files.CreateReplacing(path);
  if (!file) return {file.error};
  LineWriter writer(*file.value);
  source([&writer](std::string_view line) { writer.Add(line); });
  return {writer.Commit().error, writer.lines()};
}

}  // namespace brunsvoll
