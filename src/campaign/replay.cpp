#include "campaign/replay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "campaign/report_files.h"
#include "campaign/text.h"
#include "core/failure_reasons.h"

namespace brunsvoll::campaign {
namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

bool IsStem(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '+';
  });
}

struct Entry {
  std::string stem, suite, name, port;
  std::optional<std::int32_t> tolerance;  // nothing: the check's default rule
};

bool ParseEntry(const std::string& line, Entry& e) {
  const auto f = Split(line);
  if (f.size() != 5 || !IsStem(f[0]) || f[1].empty()) return false;
  const bool number = f[1].size() <= 9 && f[1].find_first_not_of("0123456789") == std::string::npos;
  if (!number && f[1] != "default") return false;
  e.stem = f[0];
  e.tolerance = number ? std::optional<std::int32_t>(std::stoi(f[1])) : std::nullopt;
  return UnescapedName(f[2], e.suite) && UnescapedName(f[3], e.name) && UnescapedName(f[4], e.port);
}

// Reads up to `limit` + 1 bytes of `fd`: one more than the limit shows a
// larger file, however large.
bool ReadAtMost(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes, std::string& problem) {
  bytes.resize(limit + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = SystemReason(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

// A kept file of at most `limit` bytes; its problem otherwise, a larger
// file's with `bound` after its size.
bool ReadKept(const std::string& path, std::size_t limit, const char* bound,
              std::vector<std::uint8_t>& bytes, std::string& problem) {
  off_t size = 0;
  const int fd = OpenRegularForReading(path, size, problem);
  if (fd < 0) return false;
  const bool read = ReadAtMost(fd, limit, bytes, problem);
  ::close(fd);
  if (!read) return false;
  if (bytes.size() > limit) {
    const auto held = std::max<std::uint64_t>(static_cast<std::uint64_t>(size), bytes.size());
    problem = "it holds " + std::to_string(held) + " bytes" + bound;
    return false;
  }
  return true;
}

// The lines of index.txt, read in pieces: no line longer than the bound is
// ever held.
class IndexLines {
 public:
  explicit IndexLines(int fd) : fd_(fd) {}
  ~IndexLines() { ::close(fd_); }
  IndexLines(const IndexLines&) = delete;
  IndexLines& operator=(const IndexLines&) = delete;

  enum class Next { kLine, kEnd, kTooLong, kError };
  // The next line, without its line feed (a last line needs none).
  Next Read(std::string& line, std::string& problem) {
    line.clear();
    for (;;) {
      const auto from = buffer_.begin() + static_cast<std::ptrdiff_t>(at_);
      const auto to = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
      const auto lf = std::find(from, to, '\n');
      if (line.size() + static_cast<std::size_t>(lf - from) > kMaxIndexLineBytes)
        return Next::kTooLong;
      line.append(from, lf);
      at_ = static_cast<std::size_t>(lf - buffer_.begin());
      if (lf != to) {
        ++at_;
        return Next::kLine;
      }
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = SystemReason(errno);
        return Next::kError;
      }
      at_ = 0;
      end_ = static_cast<std::size_t>(n);
      if (n == 0) return line.empty() ? Next::kEnd : Next::kLine;
    }
  }

 private:
  int fd_;
  std::vector<char> buffer_ = std::vector<char>(65536);
  std::size_t at_ = 0, end_ = 0;
};

// Walks the index: each entry in its order, within the bounds.
template <typename Each>
bool ForEachEntry(const std::string& dir, std::string& error, Each each) {
  const std::string index = dir + "/frames/index.txt";
  std::string problem;
  off_t size = 0;
  const int fd = OpenRegularForReading(index, size, problem);
  if (fd < 0) {
    error = "cannot read " + index + ": " + problem;
    return false;
  }
  IndexLines lines(fd);
  std::string line;
  for (std::size_t number = 1;; ++number) {
    const IndexLines::Next next = lines.Read(line, problem);
    if (next == IndexLines::Next::kEnd) return true;
    if (next == IndexLines::Next::kError) {
      error = "cannot read " + index + ": " + problem;
      return false;
    }
    if (next == IndexLines::Next::kTooLong) {
      error = index + ": line " + std::to_string(number) + " is longer than " +
              std::to_string(kMaxIndexLineBytes) + " bytes";
      return false;
    }
    if (number > kMaxIndexEntries) {
      error = index + " lists more than " + std::to_string(kMaxIndexEntries) +
              " kept frames, the most a replay reads";
      return false;
    }
    Entry e;
    if (!ParseEntry(line, e)) {
      error = index + ": line " + std::to_string(number) + " is not an entry of kept frames";
      return false;
    }
    if (!each(e)) return false;
  }
}

// The suites by name, each given its index once.
class SuiteNames {
 public:
  explicit SuiteNames(std::vector<std::string>& names) : names_(names) {}
  // The index of `name`; nothing when the names would pass their bound.
  std::optional<std::size_t> Index(const std::string& name) {
    if (const auto at = index_.find(name); at != index_.end()) return at->second;
    if (bytes_ + name.size() > kMaxIndexSuiteBytes) return std::nullopt;
    bytes_ += name.size();
    index_.emplace(name, names_.size());
    names_.push_back(name);
    return names_.size() - 1;
  }
  std::string TooMany(const std::string& dir) const {
    return dir + "/frames/index.txt names more suites than a replay holds: their names take over " +
           std::to_string(kMaxIndexSuiteBytes >> 20) + " MiB";
  }

 private:
  std::vector<std::string>& names_;
  std::unordered_map<std::string, std::size_t> index_;
  std::size_t bytes_ = 0;
};

// The kept frame and answer of an entry; false with the error naming the
// file that cannot be read.
bool ReadFrame(const std::string& stem, FrameBytes& frame, std::vector<std::uint8_t>& answer,
               std::string& error) {
  static constexpr char kNotAFrame[] = ", not one frame of 521";
  std::vector<std::uint8_t> sent;
  std::string problem;
  const std::string sent_path = stem + ".sent", answer_path = stem + ".answer";
  bool ok = ReadKept(sent_path, kFrameSize, kNotAFrame, sent, problem);
  if (ok && sent.size() != kFrameSize) {
    ok = false;
    problem = "it holds " + std::to_string(sent.size()) + " bytes" + kNotAFrame;
  }
  if (!ok) {
    error = "cannot read the kept frame " + sent_path + ": " + problem;
    return false;
  }
  if (!ReadKept(answer_path, kMaxAnswerBytes, ", more than the 1024 of an answer", answer,
                problem)) {
    error = "cannot read the kept frame " + answer_path + ": " + problem;
    return false;
  }
  std::copy(sent.begin(), sent.end(), frame.begin());
  return true;
}

}  // namespace

bool ReplaySuites(const std::string& dir, std::vector<std::string>& suites, std::string& error) {
  SuiteNames names(suites);
  return ForEachEntry(dir, error, [&](const Entry& e) {
    if (names.Index(e.suite)) return true;
    error = names.TooMany(dir);
    return false;
  });
}

ReplayOutcome Replay(const std::string& dir, ResultSink& sink) {
  ReplayOutcome out;
  SuiteNames names(out.suites);
  out.ok = ForEachEntry(dir, out.error, [&](const Entry& e) {
    const auto suite = names.Index(e.suite);
    if (!suite) {
      out.error = names.TooMany(dir);
      return false;
    }
    FrameBytes frame{};
    std::vector<std::uint8_t> answer;
    if (!ReadFrame(dir + "/frames/" + e.stem, frame, answer, out.error)) return false;
    FrameResult r;
    r.index = out.frames++;
    r.suite = *suite;
    r.name = e.name;
    r.port = e.port;
    Judge(frame, std::move(answer), e.tolerance, r);
    sink.Take(std::move(r));
    return true;
  });
  return out;
}

bool ReportFolderFree(const std::string& dir, const std::string& report, std::string& error) {
  const auto same = [](const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
  };
  const std::string tail =
      ": a report there would remove the kept frames before they are read; give another folder";
  if (same(dir, report))
    error = "the report folder " + report + " is the report being replayed, " + dir + tail;
  else if (same(dir + "/frames", report + "/frames"))
    error = "the report folder " + report + " keeps its frames in " + dir +
            "/frames, the frames being replayed" + tail;
  else if (same(dir + "/frames/index.txt", report + "/frames/index.txt"))
    error = "the report folder " + report + " keeps its index in " + dir +
            "/frames/index.txt, the index being replayed" + tail;
  else
    return true;
  return false;
}

}  // namespace brunsvoll::campaign
