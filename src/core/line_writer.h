// Lines into a replacing file, each ended by a line feed. They are gathered
// into chunks, so that a long log goes out in few writes and is never held
// whole in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/filelayer.h"

namespace brunsvoll {

class LineWriter {
 public:
  static constexpr std::size_t kChunk = 1 << 16;

  explicit LineWriter(ReplacingFile& file) : file_(file) { chunk_.reserve(kChunk); }

  // Adds one line. After a failed write nothing more is written.
  void Add(std::string_view line);
  // Writes what is gathered and commits the file: succeeds only when every
  // line is in the file and the file has taken its target's place; else the
  // reason of the first failure.
  Result<> Commit();
  std::size_t lines() const { return lines_; }

 private:
  Result<> WriteChunk();
  void Put(const void* data, std::size_t count);

  ReplacingFile& file_;
  std::string chunk_;
  std::size_t lines_ = 0;
  Result<> written_;  // the writes so far: the first failure stays
};

// Hands each line of a text to `visit`, in order (as the log's ForEachLine).
using LineVisitor = std::function<void(std::string_view line)>;
using LineSource = std::function<void(const LineVisitor& visit)>;

// Writes every line of `source` to `path`, replacing it only once all are
// written and durable. The count of lines written.
Result<std::size_t> SaveLines(FileLayer& files, const std::string& path, const LineSource& source);

}  // namespace brunsvoll
