/*
 * Turns a script's path into a descriptor, the descriptor's bytes into lines, and a line into a
 * command and its arguments. main() takes the descriptor from OpenScript, wraps it in an FdSource
 * and reads it through a LineReader, whose Fill loads one buffer at a time while Next cuts lines
 * from it. The first end, overlong line or failed read is kept in ended_, from which Problem later
 * builds its text.
 */
#include "tools/batchscript/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brunsvoll::batchscript {

long FdSource::Read(char* into, std::size_t size) {
  return static_cast<long>(::read(fd_, into, size));
}

int OpenScript(const std::string& path, std::string& problem) {
  // Opened without blocking first: a device (a terminal waiting for its
  // carrier) or a FIFO without a writer would otherwise wait here before
  // its kind is known.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  // Asks the open descriptor, not the path, so the kind checked below is that of the very file
  // that was opened.
  if (::fstat(fd, &st) != 0) {
    // Taken before close(), which may change errno.
    problem = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    problem = S_ISDIR(st.st_mode) ? "it is a folder" : "it is a device";
    ::close(fd);
    return -1;
  }
  if (S_ISFIFO(st.st_mode)) {
    // A FIFO read without blocking ends at once when no writer is there
    // yet; the script waits for its writer instead.
    ::close(fd);
    // A signal can interrupt this open while it waits for a writer, so it is repeated on EINTR.
    do fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      problem = std::strerror(errno);
      return -1;
    }
    // The second open went by name again, and by now the name may stand for another file.
    struct stat again {};
    if (::fstat(fd, &again) != 0 || !S_ISFIFO(again.st_mode)) {
      problem = "it changed while it was opened";
      ::close(fd);
      return -1;
    }
    return fd;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    problem = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool LineReader::Fill() {
  for (;;) {
    const long n = source_.Read(buffer_, sizeof buffer_);
    if (n > 0) {
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      ended_ = LineStatus::kEnd;
      return false;
    }
    if (errno == EINTR) continue;
    error_ = errno;
    ended_ = LineStatus::kReadError;
    return false;
  }
}

LineStatus LineReader::Next(std::string& line) {
  line.clear();
  if (ended_) return *ended_;
  for (;;) {
    if (pos_ == len_ && !Fill()) {
      // The last line of a script need not end with a line feed.
      if (*ended_ == LineStatus::kEnd && !line.empty()) return LineStatus::kLine;
      // After a failed read the part already gathered is dropped, so half a command is never
      // returned as a line.
      line.clear();
      return *ended_;
    }
    const char* start = buffer_ + pos_;
    const std::size_t available = len_ - pos_;
    const void* feed = std::memchr(start, '\n', available);
    const std::size_t take =
        feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - start) : available;
    // Checked before the append, so line never outgrows max_line_; with a limit of 5, hello passes
    // and hello! ends the script.
    if (line.size() + take > max_line_) {
      line.clear();
      ended_ = LineStatus::kTooLong;
      return *ended_;
    }
    line.append(start, take);
    pos_ += take;
    if (feed) {
      ++pos_;  // the line feed
      return LineStatus::kLine;
    }
  }
}

std::string LineReader::Problem() const {
  if (ended_ == LineStatus::kTooLong)
    return "a line longer than " + std::to_string(max_line_) + " bytes";
  if (ended_ == LineStatus::kReadError)
    return std::string("cannot read the script: ") + std::strerror(error_);
  return {};
}

std::optional<CommandLine> ParseLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line[0] == '#') return std::nullopt;
  // A line that starts with a space gets an empty command, because its first space is at 0.
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return CommandLine{std::string(line), {}};
  return CommandLine{std::string(line.substr(0, space)), std::string(line.substr(space + 1))};
}

std::pair<std::string, std::string> SplitName(std::string_view args) {
  const auto space = args.find(' ');
  if (space == std::string_view::npos) return {std::string(args), {}};
  return {std::string(args.substr(0, space)), std::string(args.substr(space + 1))};
}

std::optional<int> ParseMilliseconds(std::string_view text) {
  // Nine digits reach 999999999 at most, below the limit of 2147483647 for a 32-bit int, so the
  // sum cannot overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace brunsvoll::batchscript
