/*
 * Stores a long sequence of text lines in chunks, each holding the bytes of its lines end to end
 * with a 32-bit start offset per line. first_ gives the number of each chunk's first line, so
 * Locate can find a line by binary search. Edits work inside one chunk where they can, and
 * splitting or joining sequences moves whole chunks by pointer. Every change has to keep chunks_,
 * first_, count_ and bytes_ in step and leave no chunk without lines. Views handed out point into
 * the chunks, so an edit can invalidate them.
 */
#include "log/lines.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

namespace brunsvoll {
namespace {

// A chunk of more than one line never grows beyond this, so that its line
// starts fit in 32 bits; a longer line gets a chunk of its own.
constexpr std::size_t kMaxChunkBytes = 4 * Lines::kChunkBytes;

}  // namespace

// malloc/realloc, not new[]: a chunk's bytes grow in place, without a copy.
struct Lines::Chunk {
  Chunk() = default;
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  ~Chunk() { std::free(data); }

  std::size_t Count() const { return starts.size(); }
  std::size_t Begin(std::size_t j) const { return starts[j]; }
  // A line ends where the next starts, the last one at size. With starts {0, 3} and size 8, the
  // lines cover bytes 0 to 3 and 3 to 8.
  std::size_t End(std::size_t j) const { return j + 1 < starts.size() ? starts[j + 1] : size; }
  std::string_view Line(std::size_t j) const { return {data + Begin(j), End(j) - Begin(j)}; }
  // Tells whether a caller's view points into this chunk, whose bytes an edit may move or free.
  bool Holds(const char* p) const { return p >= data && p < data + capacity; }

  // Sets the capacity exactly, up or down, so bytes must not be less than size. Zero is raised to
  // 1 because realloc with 0 may free the block and return null. When realloc fails the old block
  // is still valid, and data and capacity are left unchanged.
  void Reserve(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes == capacity) return;
    void* grown = std::realloc(data, bytes);
    if (!grown) throw std::bad_alloc();
    data = static_cast<char*>(grown);
    capacity = bytes;
  }
  // Gives back what a chunk that is no longer appended to does not use.
  void Shrink() {
    // Small slack is not worth a realloc: with size 1600 the capacity must exceed 1600 + 100 + 64
    // = 1764 before it is cut.
    if (capacity > size + size / 16 + 64) Reserve(size);
    if (starts.capacity() > starts.size() + starts.size() / 16 + 16) starts.shrink_to_fit();
  }
  // Room for `more` bytes, doubling up to a full chunk.
  void Grow(std::size_t more) {
    if (size + more <= capacity) return;
    Reserve(std::max(size + more, std::min(kChunkBytes, capacity * 2)));
  }
  void AppendBytes(const char* bytes, std::size_t n) {
    // The caller has made the room. The test avoids memcpy with the null pointer an empty view may
    // carry.
    if (n > 0) std::memcpy(data + size, bytes, n);
    size += n;
  }

  char* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
  std::vector<std::uint32_t> starts;
};

Lines::Lines() = default;
Lines::~Lines() = default;
Lines::Lines(Lines&& other) noexcept
    : chunks_(std::move(other.chunks_)),
      first_(std::move(other.first_)),
      count_(other.count_),
      bytes_(other.bytes_) {
  // Moving leaves the plain counters as they were, so they are reset to make the source a valid
  // empty sequence. SplitOff(0) relies on this.
  other.chunks_.clear();
  other.first_.clear();
  other.count_ = 0;
  other.bytes_ = 0;
}
Lines& Lines::operator=(Lines&& other) noexcept {
  if (this != &other) {
    chunks_ = std::move(other.chunks_);
    first_ = std::move(other.first_);
    count_ = other.count_;
    bytes_ = other.bytes_;
    other.chunks_.clear();
    other.first_.clear();
    other.count_ = 0;
    other.bytes_ = 0;
  }
  return *this;
}

std::pair<std::size_t, std::size_t> Lines::Locate(std::size_t i) const {
  assert(i < count_ && "a line of the sequence");
  // The last chunk is tried first, which spares work at the end of the sequence the search.
  if (i >= first_.back()) return {chunks_.size() - 1, i - first_.back()};
  const auto it = std::upper_bound(first_.begin(), first_.end(), i);
  const auto c = static_cast<std::size_t>(it - first_.begin()) - 1;
  return {c, i - first_[c]};
}

std::string_view Lines::At(std::size_t i) const {
  assert(i < count_ && "a line of the sequence");
  const auto [c, j] = Locate(i);
  return chunks_[c]->Line(j);
}

// Recomputes first_ from chunk c on; the entries before c must already be right.
void Lines::Renumber(std::size_t c) {
  first_.resize(chunks_.size());
  for (std::size_t k = c; k < chunks_.size(); ++k)
    first_[k] = k == 0 ? 0 : first_[k - 1] + chunks_[k - 1]->Count();
}

void Lines::PushBack(std::string_view line) {
  const std::size_t n = line.size();
  Chunk* last = chunks_.empty() ? nullptr : chunks_.back().get();
  // Only the last chunk can be reallocated here, so a view into another chunk needs no copy. The
  // copy lies outside the chunks, so the second call does not come back here.
  if (last && last->Holds(line.data())) {
    const std::string copy(line);  // growing or shrinking the chunk may move the line
    PushBack(copy);
    return;
  }
  if (!last || last->size + n > kChunkBytes) {
    if (last) last->Shrink();
    auto chunk = std::make_unique<Chunk>();
    // The first chunk grows as lines come, so a short sequence stays small;
    // a later one is a whole chunk at once.
    chunk->Reserve(chunks_.empty() ? n : std::max(n, kChunkBytes));
    // count_ is not yet raised, so it is the number of the line about to be added.
    first_.push_back(count_);
    chunks_.push_back(std::move(chunk));
    last = chunks_.back().get();
  }
  last->Grow(n);
  last->starts.push_back(static_cast<std::uint32_t>(last->size));
  last->AppendBytes(line.data(), n);
  ++count_;
  bytes_ += n;
}

void Lines::PopBack() {
  assert(count_ > 0 && "a line to remove");
  Chunk& last = *chunks_.back();
  const std::size_t n = last.size - last.starts.back();
  last.size -= n;
  last.starts.pop_back();
  --count_;
  bytes_ -= n;
  // A chunk left without lines is dropped, since Locate expects the last entry of first_ to belong
  // to a real line.
  if (last.Count() == 0) {
    chunks_.pop_back();
    first_.pop_back();
  }
}

void Lines::Set(std::size_t i, std::string_view text) { Splice(i, 0, At(i).size(), text); }

// Replaces bytes from up to, but not including, to: "abcdef" with 2, 4 and "X" becomes "abXef".
// The line count stays, while later lines of the chunk shift.
void Lines::Splice(std::size_t i, std::size_t from, std::size_t to, std::string_view text) {
  assert(i < count_ && "a line of the sequence");
  auto [c, j] = Locate(i);
  Chunk* k = chunks_[c].get();
  assert(from <= to && to <= k->End(j) - k->Begin(j) && "a range of the line");
  if (k->Holds(text.data())) {
    const std::string copy(text);
    Splice(i, from, to, copy);
    return;
  }
  const std::size_t old_begin = k->Begin(j) + from, old_end = k->Begin(j) + to;
  const std::size_t old_n = old_end - old_begin, n = text.size();
  const std::size_t new_size = k->size - old_n + n;
  if (k->Count() > 1 && new_size > kMaxChunkBytes) {
    // The line grows too long to share a chunk: it gets one of its own.
    if (j + 1 < k->Count()) SplitChunk(c, j + 1);
    // The lines behind were split off first, so j is still right here. Afterwards c and j are out
    // of date, so Splice starts again from i, which splitting does not change; the line is now
    // alone and the size limit no longer applies.
    if (j > 0) SplitChunk(c, j);
    Splice(i, from, to, text);
    return;
  }
  // Leaves an eighth to spare, at most kChunkBytes, so that repeated growth does not reallocate
  // each time.
  if (new_size > k->capacity) k->Reserve(new_size + std::min(new_size / 8, kChunkBytes));
  // The bytes behind the range move first, or a longer text would overwrite them. The two areas
  // can overlap, hence memmove.
  std::memmove(k->data + old_begin + n, k->data + old_end, k->size - old_end);
  if (n > 0) std::memcpy(k->data + old_begin, text.data(), n);
  // Later starts are at least old_end, so taking off old_n first cannot wrap. Replacing 5 bytes by
  // 2 moves a start of 40 to 37.
  for (std::size_t m = j + 1; m < k->Count(); ++m)
    k->starts[m] = static_cast<std::uint32_t>(k->starts[m] - old_n + n);
  k->size = new_size;
  bytes_ = bytes_ - old_n + n;
  // The wide margin keeps alternating small edits from shrinking and growing the chunk in turn.
  if (k->capacity > 2 * k->size + kChunkBytes) k->Shrink();
}

// Moves lines j and later into a new chunk right after c. j must lie between 1 and Count() - 1 so
// that both keep a line. Starts {0, 4, 9} split at 1 become {0} and {0, 5}. Line numbers and
// totals do not change, so first_ needs just one new entry.
void Lines::SplitChunk(std::size_t c, std::size_t j) {
  Chunk& k = *chunks_[c];
  auto tail = std::make_unique<Chunk>();
  const std::size_t from = k.starts[j];
  tail->Reserve(k.size - from);
  tail->AppendBytes(k.data + from, k.size - from);
  tail->starts.reserve(k.Count() - j);
  for (std::size_t m = j; m < k.Count(); ++m)
    tail->starts.push_back(static_cast<std::uint32_t>(k.starts[m] - from));
  k.size = from;
  k.starts.resize(j);
  k.Shrink();
  const auto at = static_cast<std::ptrdiff_t>(c + 1);
  chunks_.insert(chunks_.begin() + at, std::move(tail));
  first_.insert(first_.begin() + at, first_[c] + j);
}

Lines Lines::SplitOff(std::size_t i) {
  Lines tail;
  if (i >= count_) return tail;
  if (i == 0) {
    tail = std::move(*this);
    return tail;
  }
  auto [c, j] = Locate(i);
  // The old c goes to SplitChunk, and the increment makes c name the new chunk. With j at 0, chunk
  // c already begins with line i.
  if (j > 0) SplitChunk(c++, j);
  const auto at = chunks_.begin() + static_cast<std::ptrdiff_t>(c);
  tail.chunks_.assign(std::make_move_iterator(at), std::make_move_iterator(chunks_.end()));
  chunks_.erase(at, chunks_.end());
  first_.resize(c);
  std::size_t moved = 0;
  for (const auto& chunk : tail.chunks_) moved += chunk->size;
  tail.count_ = count_ - i;
  tail.bytes_ = moved;
  tail.Renumber(0);
  count_ = i;
  bytes_ -= moved;
  return tail;
}

void Lines::Append(Lines&& tail) {
  if (tail.Empty()) return;
  if (Empty()) {
    *this = std::move(tail);
    return;
  }
  // Merging leaves the last chunk's first line number as it was, so only the chunks added behind
  // it need numbering.
  const std::size_t renumber_from = chunks_.size();
  std::size_t first_moved = 0;
  Chunk& last = *chunks_.back();
  const Chunk& head = *tail.chunks_.front();
  if (last.size + head.size <= kChunkBytes) {
    // Two small neighbours become one chunk.
    last.Grow(head.size);
    // The starts are shifted by last.size before AppendBytes raises it.
    for (const std::uint32_t s : head.starts)
      last.starts.push_back(static_cast<std::uint32_t>(s + last.size));
    last.AppendBytes(head.data, head.size);
    first_moved = 1;
  }
  for (std::size_t k = first_moved; k < tail.chunks_.size(); ++k)
    chunks_.push_back(std::move(tail.chunks_[k]));
  count_ += tail.count_;
  bytes_ += tail.bytes_;
  Renumber(renumber_from);
  // The chunks are gone from tail but its counters are not, so it is cleared to a valid empty
  // sequence.
  tail.Clear();
}

void Lines::Clear() {
  // Swapping with an empty vector also frees the vector's own memory, which clear() would keep.
  std::vector<std::unique_ptr<Chunk>>().swap(chunks_);
  std::vector<std::size_t>().swap(first_);
  count_ = 0;
  bytes_ = 0;
}

void Lines::ForEach(std::size_t first, std::size_t last,
                    const std::function<void(std::string_view)>& visit) const {
  last = std::min(last, count_);
  if (first >= last) return;
  auto [c, j] = Locate(first);
  std::size_t left = last - first;
  for (; c < chunks_.size() && left > 0; ++c, j = 0) {
    const Chunk& k = *chunks_[c];
    // visit gets views into the chunk being walked, so it must not change this sequence.
    for (; j < k.Count() && left > 0; ++j, --left) visit(k.Line(j));
  }
}

// Counts reserved capacity, not just bytes in use, so slack left by growth shows up here.
std::size_t Lines::MemoryBytes() const {
  std::size_t bytes =
      chunks_.capacity() * sizeof(chunks_[0]) + first_.capacity() * sizeof(first_[0]);
  for (const auto& chunk : chunks_)
    bytes += sizeof(Chunk) + chunk->capacity + chunk->starts.capacity() * sizeof(std::uint32_t);
  return bytes;
}

}  // namespace brunsvoll
