// A sequence of lines held compactly: the lines' bytes stand back to back in
// chunks of about 32 KiB, each with the start of each of its lines, so that
// a line costs its bytes and four more. Appending at the end touches only the
// last chunk; cutting the sequence in two or joining two sequences moves
// whole chunks and copies at most one chunk's bytes, so an edit anywhere in a
// log of millions of lines stays cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace brunsvoll {

class Lines {
 public:
  // A chunk holds up to this many bytes of text, or a single longer line.
  static constexpr std::size_t kChunkBytes = 32 * 1024;

  Lines();
  ~Lines();
  Lines(Lines&& other) noexcept;
  Lines& operator=(Lines&& other) noexcept;
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  std::size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // The bytes of all lines together.
  std::size_t Bytes() const { return bytes_; }
  // Line `i` (below Count(), as for every index here); valid until the next
  // change of this sequence.
  std::string_view At(std::size_t i) const;
  std::string_view Back() const { return At(count_ - 1); }

  void PushBack(std::string_view line);
  void PopBack();  // of a sequence that is not empty
  // Line `i` becomes `text` (which may be part of this sequence).
  void Set(std::size_t i, std::string_view text);
  // Bytes [from, to) of line `i` become `text` (which may be part of this
  // sequence): only the bytes after them move.
  void Splice(std::size_t i, std::size_t from, std::size_t to, std::string_view text);
  // Removes lines [i, Count()) and returns them.
  Lines SplitOff(std::size_t i);
  // Appends every line of `tail`, which is left empty.
  void Append(Lines&& tail);
  void Clear();

  // Calls `visit` for lines [first, last) in order.
  void ForEach(std::size_t first, std::size_t last,
               const std::function<void(std::string_view)>& visit) const;

  // The bytes this sequence holds on the heap, reserve included.
  std::size_t MemoryBytes() const;

 private:
  struct Chunk;

  // The chunk that holds line `i` and the line's index in it.
  std::pair<std::size_t, std::size_t> Locate(std::size_t i) const;
  // Makes line `j` of chunk `c` the first line of a new chunk after it.
  void SplitChunk(std::size_t c, std::size_t j);
  // Recomputes the first line of every chunk from chunk `c` on.
  void Renumber(std::size_t c);

  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::vector<std::size_t> first_;  // the first line of each chunk
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace brunsvoll
