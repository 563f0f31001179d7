// The script of brunsvoll-batch as text: opening it, reading it line by
// line, and cutting a line into its command and arguments. Plain C++ over
// POSIX; the driver that runs the commands on the windows is tools/batch.
//
// A script is a regular file, a pipe or FIFO, or standard input. A folder
// or a device is refused when it is opened. A line ends at a line feed (the
// last one may lack it) and holds at most kMaxLineBytes bytes before it; a
// longer line, and a read that fails, end the script with an error, never
// as if it were complete. A read interrupted by a signal is retried.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brunsvoll::batchscript {

// The longest line a script may hold, line feed not counted: 1 MiB.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// Where a script's bytes come from, with the contract of read(2): the count
// read, 0 at the end, or -1 with the reason in errno.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual long Read(char* into, std::size_t size) = 0;
};

// A file descriptor as a byte source; it is not closed here.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  long Read(char* into, std::size_t size) override;

 private:
  int fd_;
};

// The script named `path`, opened for reading: a descriptor, or -1 with the
// reason in `problem`. A regular file, pipe or FIFO is read (a FIFO waits for
// its writer, as any reader of one does); a folder or device is refused
// without blocking.
int OpenScript(const std::string& path, std::string& problem);

enum class LineStatus {
  kLine,       // a line was read
  kEnd,        // the script ended before another line
  kTooLong,    // the line runs past max_line bytes
  kReadError,  // a read failed; error() holds its errno
};

class LineReader {
 public:
  explicit LineReader(ByteSource& source, std::size_t max_line = kMaxLineBytes)
      : source_(source), max_line_(max_line) {}

  // The next line, without its line feed. After anything but kLine every
  // further call returns the same status again.
  LineStatus Next(std::string& line);
  int error() const { return error_; }
  // Why the script ended early, for the script error: a line too long or
  // the read error's text.
  std::string Problem() const;

 private:
  bool Fill();

  ByteSource& source_;
  std::size_t max_line_;
  char buffer_[65536];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::optional<LineStatus> ended_;
  int error_ = 0;
};

// A line as a command: a trailing carriage return dropped; nothing for a
// blank line or a comment (a line starting with "#"). The command is the
// text before the first space, the arguments everything after that space.
struct CommandLine {
  std::string command;
  std::string args;
};
std::optional<CommandLine> ParseLine(std::string_view line);

// "NAME" and the rest of the arguments after the single space that follows
// it (empty when there is none).
std::pair<std::string, std::string> SplitName(std::string_view args);

// The milliseconds of "wait": one to nine decimal digits, nothing else.
std::optional<int> ParseMilliseconds(std::string_view text);

}  // namespace brunsvoll::batchscript
