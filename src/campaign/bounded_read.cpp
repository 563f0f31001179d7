/*
 * Reads files under fixed limits, either whole into a vector or line by line through a reused
 * buffer, and holds small helpers for the names and fields of such lines. ForEachLine in the
 * header joins OpenForLines with BoundedLines, which takes over the descriptor and closes it.
 * Failures come back as a return value with the reason as text.
 */
#include "campaign/bounded_read.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "campaign/report_files.h"
#include "core/failure_reasons.h"

namespace brunsvoll::campaign {

bool ReadAtMost(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes, std::string& problem) {
  // The one byte beyond the limit is what lets ReadBounded tell a file of exactly `limit` bytes
  // from a larger one. After a failure the vector keeps this full size and its contents mean
  // nothing.
  bytes.resize(limit + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = SystemReason(errno);
      return false;
    }
    // Zero is the end of the file; a short read merely goes round again.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

bool ReadBounded(const std::string& path, std::size_t limit, const char* bound,
                 std::vector<std::uint8_t>& bytes, std::string& problem) {
  off_t size = 0;
  const int fd = OpenRegularForReading(path, size, problem);
  if (fd < 0) return false;
  const bool read = ReadAtMost(fd, limit, bytes, problem);
  ::close(fd);
  if (!read) return false;
  if (bytes.size() > limit) {
    // The file may have grown since it was opened: with a limit of 4096, a size of 4000 and 4097
    // bytes read, the message says 4097.
    const auto held = std::max<std::uint64_t>(static_cast<std::uint64_t>(size), bytes.size());
    problem = "it holds " + std::to_string(held) + " bytes" + bound;
    return false;
  }
  return true;
}

int OpenForLines(const std::string& path, std::string& error) {
  std::string problem;
  off_t size = 0;
  const int fd = OpenRegularForReading(path, size, problem);
  if (fd < 0) error = "cannot read " + path + ": " + problem;
  return fd;
}

BoundedLines::~BoundedLines() { ::close(fd_); }

BoundedLines::Next BoundedLines::Read(std::string& line, std::string& problem) {
  line.clear();
  for (;;) {
    const auto from = buffer_.begin() + static_cast<std::ptrdiff_t>(at_);
    const auto to = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
    const auto lf = std::find(from, to, '\n');
    // Checked before appending, so `line` never passes the bound; a line of exactly max_line_
    // bytes is accepted. The position stays put on kTooLong, so reading is not meant to go on
    // after it.
    if (line.size() + static_cast<std::size_t>(lf - from) > max_line_) return Next::kTooLong;
    line.append(from, lf);
    at_ = static_cast<std::size_t>(lf - buffer_.begin());
    if (lf != to) {
      ++at_;
      return Next::kLine;
    }
    // The buffer is used up at this point, its rest already moved to `line`, so it can be
    // overwritten. After an interrupted read the loop finds nothing new and reads again.
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = SystemReason(errno);
      return Next::kError;
    }
    at_ = 0;
    end_ = static_cast<std::size_t>(n);
    // "a\nb" gives the lines "a" and "b"; the call after that reads zero bytes again with `line`
    // empty and returns kEnd.
    if (n == 0) return line.empty() ? Next::kEnd : Next::kLine;
  }
}

// A name already known costs nothing, so it is still found when the bound is reached. A refused
// name changes neither the table nor the byte count.
std::optional<std::size_t> SuiteNames::Index(const std::string& name) {
  if (const auto at = index_.find(name); at != index_.end()) return at->second;
  if (bytes_ + name.size() > max_bytes_) return std::nullopt;
  bytes_ += name.size();
  index_.emplace(name, names_.size());
  names_.push_back(name);
  return names_.size() - 1;
}

std::string SuiteNames::TooMany(const std::string& file, const std::string& reader) const {
  return file + " names more suites than " + reader + " holds: their names take over " +
         std::to_string(max_bytes_ >> 20) + " MiB";
}

// Compares plain ASCII ranges, so the answer does not depend on the locale and bytes above 127 are
// refused.
bool IsStem(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '+';
  });
}

// Empty fields are kept: "a\t\tb" gives "a", "" and "b", and an empty line gives one empty field.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

}  // namespace brunsvoll::campaign
