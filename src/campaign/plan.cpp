/*
 * Turns a suite's name into the frames of a Plan. AddSuites hands the name to AddSuitesAt, which
 * tries it as a built-in suite, a suite file, a folder and a single frame file, in that order;
 * suite files lead back into AddSuitesAt for the names they hold. Frame files are read while the
 * plan is built, but a built-in frame is made only when Plan::Frame asks for it. A bad frame file
 * stays in the plan as a frame with a problem, while a bad suite file or a name that cannot be
 * found ends the adding with an error, and suites added before it remain.
 */
#include "campaign/plan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "check/board_check.h"
#include "check/check_report.h"
#include "core/failure_reasons.h"
#include "core/numtext.h"
#include "hexfile/convert.h"

namespace brunsvoll::campaign {
namespace {

// A frame file or suite file larger than this is not read: a script of one
// frame takes 1190 bytes.
constexpr std::size_t kMaxFileBytes = 1 << 20;
// Suite files that name suite files: deeper than this is taken for a loop.
constexpr int kMaxDepth = 8;

// `bytes` counts only when `ok` is set: a read that fails midway leaves the part read so far.
struct FileRead {
  bool ok = false;
  std::string bytes;
  std::string problem;
};

// Reads a regular file whole, never waiting on a FIFO or a device.
FileRead ReadWhole(const std::string& path) {
  FileRead r;
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    r.problem = SystemReason(errno);
    return r;
  }
  struct stat st {};
  // The check asks the open descriptor, not the path, so the file checked is the one read even if
  // the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.problem = "not a regular file";
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
    r.problem = "larger than 1 MiB";
  } else {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r.problem = SystemReason(errno);
        break;
      }
      if (n == 0) {
        r.ok = true;
        break;
      }
      r.bytes.append(buf, static_cast<std::size_t>(n));
      // The size from fstat is not enough, as a file can grow while it is read; checking after
      // each chunk keeps the excess to one buffer at most.
      if (r.bytes.size() > kMaxFileBytes) {
        r.problem = "larger than 1 MiB";
        break;
      }
    }
  }
  ::close(fd);
  return r;
}

// A view into the string, which must outlive it.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A fault of a frame file's bytes, said of the file: "the first byte is 3A,
// not 33", "the frame holds 64 words; 128 needed", "9 bytes after the
// frame; ...".
std::string FileFrameFault(const CheckFault& fault) {
  // The phrases must match the wording of CheckFaultText: one that is not found leaves the text as
  // it was, with no error.
  std::string text = CheckFaultText(fault);
  for (const auto& [sent, file] :
       {std::pair<std::string, std::string>{"the frame sent ", "the frame "},
        {"the first byte sent ", "the first byte "},
        {" was sent after ", " after "},
        {" were sent after ", " after "}})
    if (const auto at = text.find(sent); at != std::string::npos)
      text.replace(at, sent.size(), file);
  return text;
}

// Where the reading of a script ended: "at the end of the file", "at the
// byte 47 hex ('G') at offset 100", ...
std::string ScriptEndText(const ScriptImage& image, const std::string& script) {
  switch (image.end) {
    case ScriptEnd::kEndOfFile:
      return "at the end of the file";
    case ScriptEnd::kOddDigit:
      return "at the end of the file with an odd digit dropped";
    case ScriptEnd::kFull:
      return "with its image full at " + std::to_string(image.bytes) + " bytes";
    case ScriptEnd::kNonHexByte:
      break;
  }
  // The character is added only for codes 33 to 126, so a space or a control byte shows as hex
  // alone.
  std::string text = "at the byte " + IntToHex(image.byte, 2) + " hex";
  if (image.byte > 32 && image.byte < 127) text += std::string(" ('") + char(image.byte) + "')";
  text += " at offset " + std::to_string(image.offset);
  if (image.offset == 0 && StartsWithByteOrderMark(script))
    text +=
        ", the first of a UTF-8 byte-order mark (EF BB BF), which \"Convert to bin\" keeps "
        "as a byte";
  return text;
}

// An absolute path ignores the base, and an empty base leaves the path relative to the working
// directory.
std::string JoinPath(const std::string& base, const std::string& path) {
  if (base.empty() || (!path.empty() && path[0] == '/')) return path;
  return base + (base.back() == '/' ? "" : "/") + path;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads one level only: dot names and subfolders are left out. A file that holds no frame does not
// fail the folder; its problem travels with its entry.
bool ReadFolder(const std::string& path, std::vector<FileFrame>& frames, std::string& error) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) {
    error = "cannot read the folder " + path + ": " + SystemReason(errno);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat st {};
    // A name whose stat fails is kept, so a dangling link appears as a frame with a problem
    // instead of vanishing.
    if (::stat(JoinPath(path, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  // readdir gives no fixed order; sorting makes a frame's index the same on each run over the same
  // files.
  std::sort(names.begin(), names.end());
  if (names.empty()) {
    error = "the folder " + path + " holds no frame files";
    return false;
  }
  for (const std::string& name : names) frames.push_back(ReadFrameFile(JoinPath(path, name), name));
  return true;
}

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The carriage return is in the set so that files with CRLF line ends read the same.
std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// What a suite file's line hands down to the suites it names.
struct Rules {
  std::optional<std::int32_t> tolerance;
  bool bit_exact = false;
};

bool AddSuitesAt(const std::string& suite_name, const Rules& rules, const std::string& base,
                 Plan& plan, std::string& error, int depth);

bool AddSuiteFile(const std::string& path, const Rules& rules, Plan& plan, std::string& error,
                  int depth) {
  // The name given to AddSuites is at depth 0, so files at depths 0 to 7 are read and a ninth
  // nested one is refused. A file that names itself ends here too.
  if (depth >= kMaxDepth) {
    error = path + ": suite files name each other more than 8 deep (a loop?)";
    return false;
  }
  const FileRead file = ReadWhole(path);
  if (!file.ok) {
    error = "cannot read the suite file " + path + ": " + file.problem;
    return false;
  }
  std::vector<SuiteLine> lines;
  if (!ParseSuiteFile(file.bytes, lines, error)) {
    error = path + ": " + error;
    return false;
  }
  const auto slash = path.rfind('/');
  // Names in a suite file are looked up from that file's own folder, not from the one that named
  // it. The slash is kept: "runs/x" gives "runs/".
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  for (const SuiteLine& line : lines) {
    // A line's own tolerance replaces the inherited one, and 0 counts as set because presence is
    // tested, not value. Bit-exact only adds up: once on, no line below can turn it off.
    const Rules down{line.tolerance ? line.tolerance : rules.tolerance,
                     line.bit_exact || rules.bit_exact};
    if (!AddSuitesAt(line.entry, down, folder, plan, error, depth + 1)) return false;
  }
  return true;
}

bool AddSuitesAt(const std::string& suite_name, const Rules& rules, const std::string& base,
                 Plan& plan, std::string& error, int depth) {
  std::string builtin_error;
  // Built-in names win over files of the same name. The error is kept, as it is the better message
  // when no file is found either.
  if (auto builtin = BuiltinSuite::Named(suite_name, builtin_error)) {
    plan.Add(Suite{suite_name, rules.tolerance, std::move(*builtin), rules.bit_exact});
    return true;
  }
  const std::string path = JoinPath(base, suite_name);
  // The suffix decides before the path is looked at, so a folder with this suffix is refused as
  // not a regular file.
  if (suite_name.ends_with(kSuiteFileSuffix)) return AddSuiteFile(path, rules, plan, error, depth);
  if (IsFolder(path)) {
    std::vector<FileFrame> frames;
    if (!ReadFolder(path, frames, error)) return false;
    plan.Add(Suite{suite_name, rules.tolerance, std::move(frames), rules.bit_exact});
    return true;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Saved at once, since building the strings below may change errno.
    const int e = errno;
    error = e == ENOENT && suite_name.find('/') == std::string::npos
                ? builtin_error + ", and no file of that name"
                : "cannot read " + path + ": " + SystemReason(e);
    return false;
  }
  plan.Add(Suite{suite_name, rules.tolerance,
                 std::vector<FileFrame>{ReadFrameFile(path, BaseName(suite_name))},
                 rules.bit_exact});
  return true;
}

// The words a suite file's line may end in, " tolerance N" and
// " bit-exact", in either order, taken off its entry.
bool TakeRules(SuiteLine& line, std::string& error) {
  // Each pass takes one rule off the end, which allows either order. "random:20:7 bit-exact
  // tolerance 4" first loses the tolerance, then bit-exact, and leaves "random:20:7". Each rule is
  // taken once; a repeated one stays in the entry.
  for (;;) {
    const std::string& e = line.entry;
    if (!line.bit_exact && e.ends_with(" bit-exact")) {
      line.bit_exact = true;
      line.entry = Trimmed(e.substr(0, e.size() - 10));
      continue;
    }
    const auto word = e.rfind(" tolerance ");
    if (line.tolerance || word == std::string::npos) return true;
    const std::string value = Trimmed(e.substr(word + 11));
    // At most 9 digits keeps the value within 999999999, so std::stoi cannot overflow; a sign is
    // refused as no digit.
    if (value.empty() || value.size() > 9 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
      error = "the tolerance must be a whole number from 0, not \"" + value + "\"";
      return false;
    }
    line.tolerance = std::stoi(value);
    line.entry = Trimmed(e.substr(0, word));
  }
}

}  // namespace

std::size_t Suite::size() const {
  if (const auto* b = std::get_if<BuiltinSuite>(&frames)) return b->size();
  return std::get<std::vector<FileFrame>>(frames).size();
}

void Plan::Add(Suite suite) {
  // starts_ runs parallel to suites_ and holds each suite's first frame index: sizes 3 and 2 give
  // starts 0 and 3, total 5.
  starts_.push_back(total_);
  total_ += suite.size();
  suites_.push_back(std::move(suite));
}

PlannedFrame Plan::Frame(std::size_t index) const {
  // Finds the last suite starting at or before `index`, which must be below the plan's total. With
  // starts 0 and 3, index 4 gives suite 1, frame 1. An empty suite shares its start with the next
  // one, and upper_bound passes over it.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), index);
  const std::size_t s = static_cast<std::size_t>(after - starts_.begin()) - 1;
  const Suite& suite = suites_[s];
  const std::size_t i = index - starts_[s];
  PlannedFrame f;
  f.index = index;
  f.suite = s;
  f.tolerance = suite.tolerance;
  f.bit_exact = suite.bit_exact;
  if (const auto* b = std::get_if<BuiltinSuite>(&suite.frames)) {
    f.name = b->FrameName(i);
    f.bytes = FrameByName(f.name);
  } else {
    const FileFrame& file = std::get<std::vector<FileFrame>>(suite.frames)[i];
    f.name = file.name;
    f.bytes = file.bytes;
    f.problem = file.problem;
  }
  return f;
}

// Does not fail: the result carries either the frame's bytes or a problem that says why there are
// none. `name` is only the label; `path` is what is opened.
FileFrame ReadFrameFile(const std::string& path, const std::string& name) {
  FileFrame f;
  f.name = name;
  const FileRead file = ReadWhole(path);
  if (!file.ok) {
    f.problem = "cannot be read: " + file.problem;
    return f;
  }
  const std::string prefix = "not one frame of 128 words: ";
  if (file.bytes.empty()) {
    f.problem = prefix + "the file is empty";
    return f;
  }
  // A script when "Convert to bin" makes one frame of it; else a binary
  // image of one frame. No file is both: a binary frame's word count holds
  // zero bytes, which end a script's image at once.
  std::array<std::uint8_t, kTxBufSize> image{};
  const ScriptImage script = ScriptImageOf(file.bytes, image);
  const std::span<const std::uint8_t> converted(image.data(), script.bytes);
  // Both readings are made before either is chosen, because the messages below need the fault of
  // each.
  const SentFrame as_script = ReadSentFrame(converted);
  const SentFrame as_binary = ReadSentFrame(Bytes(file.bytes));
  if (as_script.inputs || as_binary.inputs) {
    const std::span<const std::uint8_t> frame = as_script.inputs ? converted : Bytes(file.bytes);
    FrameBytes bytes{};
    // The copy is bounded by its source alone, so it relies on `inputs` being set only for exactly
    // one frame's bytes.
    std::copy(frame.begin(), frame.end(), bytes.begin());
    f.bytes = bytes;
    return f;
  }
  // Neither. A file with a zero byte (as every binary frame has) is told as
  // a binary image; any other as the script "Convert to bin" reads in it,
  // with the byte where its image ends.
  if (file.bytes.find('\0') != std::string::npos) {
    f.problem = prefix + "read as a binary image, " + FileFrameFault(as_binary.fault);
    return f;
  }
  f.problem = prefix + "read as a script (as \"Convert to bin\" reads it) it converts to " +
              std::to_string(script.bytes) + (script.bytes == 1 ? " byte" : " bytes") +
              ", ending " + ScriptEndText(script, file.bytes);
  if (script.bytes > 0) f.problem += "; " + FileFrameFault(as_script.fault);
  return f;
}

bool AddSuites(const std::string& suite_name, std::optional<std::int32_t> tolerance,
               const std::string& base, Plan& plan, std::string& error) {
  // Bit-exact starts off; a suite file's line can turn it on.
  return AddSuitesAt(suite_name, Rules{tolerance}, base, plan, error, 0);
}

bool ParseSuiteFile(const std::string& text, std::vector<SuiteLine>& lines, std::string& error) {
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    // Without a last line feed find gives npos, which min cuts to the text's size; `start` then
    // passes the end and the loop stops.
    const auto end = std::min(text.find('\n', start), text.size());
    const std::string raw = text.substr(start, end - start);
    const std::string line = Trimmed(raw);
    start = end + 1;
    // A NUL would cut every name and message made of the line.
    if (const auto nul = raw.find('\0'); nul != std::string::npos) {
      // The column counts from 1 in the untrimmed line. Comment lines are checked as well, since
      // they are skipped only afterwards.
      error = "line " + std::to_string(number) + ": holds a NUL byte (at column " +
              std::to_string(nul + 1) + "), which no suite's name can hold";
      return false;
    }
    // Skipped lines still count in `number`, so errors give the line as an editor shows it.
    if (line.empty() || line[0] == '#') continue;
    SuiteLine entry{line, std::nullopt};
    if (!TakeRules(entry, error)) {
      error = "line " + std::to_string(number) + ": " + error;
      return false;
    }
    lines.push_back(entry);
  }
  if (lines.empty()) {
    error = "no suite is named (one a line)";
    return false;
  }
  return true;
}

}  // namespace brunsvoll::campaign
