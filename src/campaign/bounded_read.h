// Files that another person or program made, read bounded: a report's kept
// frames (replay.h) and a simulation's vectors and outputs (outputs.h). Only
// regular files are opened (report_files.h), so nothing is waited on or read
// without end; a file is read up to one byte past its bound, so a larger
// one shows however large it is; a listing is read in pieces, so no line
// longer than its bound is ever held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace brunsvoll::campaign {

// Reads up to `limit` + 1 bytes of `fd` (interrupted reads retried); false
// with the system's reason in `problem`.
bool ReadAtMost(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes, std::string& problem);

// The regular file `path` of at most `limit` bytes. False with `problem`
// otherwise: not a regular file, the system's reason, or a larger file's
// size with `bound` after it ("it holds 5000 bytes" + ", more than ...").
bool ReadBounded(const std::string& path, std::size_t limit, const char* bound,
                 std::vector<std::uint8_t>& bytes, std::string& problem);

// The lines of an open file, read in pieces; it is closed at the end.
class BoundedLines {
 public:
  BoundedLines(int fd, std::size_t max_line) : fd_(fd), max_line_(max_line) {}
  ~BoundedLines();
  BoundedLines(const BoundedLines&) = delete;
  BoundedLines& operator=(const BoundedLines&) = delete;

  enum class Next { kLine, kEnd, kTooLong, kError };
  // The next line, without its line feed (a last line needs none).
  Next Read(std::string& line, std::string& problem);

 private:
  int fd_;
  std::size_t max_line_;
  std::vector<char> buffer_ = std::vector<char>(65536);
  std::size_t at_ = 0, end_ = 0;
};

// Calls `each(line, number)` for every line of the regular file `path`, in
// order, numbered from 1, while it returns true (it sets `error` when it
// returns false). False, with `error` naming the file, when the file cannot
// be read, a line is longer than `max_line` bytes, or there are more than
// `max_lines` lines: "PATH lists more than 1000000" + `lines_are`.
template <typename Each>
bool ForEachLine(const std::string& path, std::size_t max_line, std::size_t max_lines,
                 const std::string& lines_are, std::string& error, Each each);

// The suites by name, each given its index once, their names taking at most
// `max_bytes` together.
class SuiteNames {
 public:
  SuiteNames(std::vector<std::string>& names, std::size_t max_bytes)
      : names_(names), max_bytes_(max_bytes) {}
  // The index of `name`; nothing when the names would pass their bound.
  std::optional<std::size_t> Index(const std::string& name);
  // "FILE names more suites than READER holds: their names take over 64 MiB".
  std::string TooMany(const std::string& file, const std::string& reader) const;

 private:
  std::vector<std::string>& names_;
  std::size_t max_bytes_;
  std::unordered_map<std::string, std::size_t> index_;
  std::size_t bytes_ = 0;
};

// Whether `s` is a stem of kept or exported files: letters, digits, '-',
// '_', '.', '+', at least one.
bool IsStem(const std::string& s);

// A line's fields apart by tabs.
std::vector<std::string> SplitFields(const std::string& line);

int OpenForLines(const std::string& path, std::string& error);

template <typename Each>
bool ForEachLine(const std::string& path, std::size_t max_line, std::size_t max_lines,
                 const std::string& lines_are, std::string& error, Each each) {
  const int fd = OpenForLines(path, error);
  if (fd < 0) return false;
  BoundedLines lines(fd, max_line);
  std::string line, problem;
  for (std::size_t number = 1;; ++number) {
    const BoundedLines::Next next = lines.Read(line, problem);
    if (next == BoundedLines::Next::kEnd) return true;
    if (next == BoundedLines::Next::kError) {
      error = "cannot read " + path + ": " + problem;
      return false;
    }
    if (next == BoundedLines::Next::kTooLong) {
      error = path + ": line " + std::to_string(number) + " is longer than " +
              std::to_string(max_line) + " bytes";
      return false;
    }
    if (number > max_lines) {
      error = path + " lists more than " + std::to_string(max_lines) + lines_are;
      return false;
    }
    if (!each(line, number)) return false;
  }
}

}  // namespace brunsvoll::campaign
