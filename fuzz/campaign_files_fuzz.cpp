// The campaign's readers of the user's files on any bytes: a suite file
// (ParseSuiteFile) and a frame file (ReadFrameFile), each against a second
// reading of its rules. The first byte chooses which; the rest is the file.
//
// Suite file: lines split at line feeds; a line holding a NUL byte is the
// error of that line; lines trimmed of blanks, tabs and CRs; empty lines and
// '#' lines skipped; a line ending in " bit-exact" asks for bit-exactness,
// and one ending in " tolerance N" takes N (digits only, at most nine) as
// its tolerance, any other word there is the error of that line (the two in
// either order, each once); no line left is an error.
// Frame file: the image "Convert to bin" makes of it (line feeds, carriage
// returns and blanks dropped, digit pairs from the start up to the first pair
// that is not two hex digits, at most 8192 bytes) when that is one frame of
// 128 words (521 bytes: 33 hex, any address, the count 128, the words); else
// the file as it stands when it is such a frame; anything else has a problem
// and no bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "campaign/plan.h"
#include "fuzz/check.h"

namespace {

using brunsvoll::campaign::FileFrame;
using brunsvoll::campaign::SuiteLine;

FUZZ_HARNESS std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// The second reading of a suite file: its entries, or the number of the
// line that is an error (0 for "no line").
FUZZ_HARNESS bool SecondSuiteReading(const std::string& text, std::vector<SuiteLine>& lines,
                                     int& bad_line) {
  std::vector<std::string> raw{""};
  for (char c : text) c == '\n' ? raw.push_back("") : raw.back().push_back(c);
  if (!text.empty() && text.back() == '\n') raw.pop_back();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i].find('\0') != std::string::npos) {
      bad_line = static_cast<int>(i) + 1;
      return false;
    }
    std::string line = Trim(raw[i]);
    if (line.empty() || line[0] == '#') continue;
    SuiteLine entry{line, std::nullopt};
    for (bool more = true; more;) {
      more = false;
      const std::string word = " bit-exact";
      if (!entry.bit_exact && line.size() > word.size() &&
          line.compare(line.size() - word.size(), word.size(), word) == 0) {
        entry.bit_exact = true;
        line = Trim(line.substr(0, line.size() - word.size()));
        more = true;
        continue;
      }
      const std::string key = " tolerance ";
      const auto at = line.rfind(key);
      if (entry.tolerance || at == std::string::npos) break;
      const std::string n = Trim(line.substr(at + key.size()));
      bool digits = !n.empty() && n.size() <= 9;
      for (char c : n) digits = digits && c >= '0' && c <= '9';
      if (!digits) {
        bad_line = static_cast<int>(i) + 1;
        return false;
      }
      entry.tolerance = std::stoi(n);
      line = Trim(line.substr(0, at));
      more = true;
    }
    entry.entry = line;
    lines.push_back(entry);
  }
  bad_line = 0;
  return !lines.empty();
}

FUZZ_HARNESS bool IsFrame(const std::string& b) {
  return b.size() == 521 && static_cast<unsigned char>(b[0]) == 0x33 && b[5] == 0 && b[6] == 0 &&
         b[7] == 0 && static_cast<unsigned char>(b[8]) == 0x80;
}

// The frame a file holds by the second reading, or "" for none.
FUZZ_HARNESS std::string SecondFrameReading(const std::string& file) {
  std::string kept;
  for (char c : file)
    if (c != ' ' && c != '\r' && c != '\n') kept += c;
  std::string image;
  for (std::size_t i = 0; i + 1 < kept.size() && image.size() < 8192; i += 2) {
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (!hex(kept[i]) || !hex(kept[i + 1])) break;
    image += static_cast<char>(std::stoi(kept.substr(i, 2), nullptr, 16));
  }
  if (IsFrame(image)) return image;
  return IsFrame(file) ? file : "";
}

// The frame file's name, in a folder of the process's own under $TMPDIR,
// removed when the process ends.
std::string g_folder;
void RemoveFolder() {
  ::unlink((g_folder + "/frame").c_str());
  ::rmdir(g_folder.c_str());
}
std::string FramePath() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brunsvoll-fuzz-frame-XXXXXX";
  FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, pattern);
  g_folder = pattern;
  std::atexit(RemoveFolder);
  return g_folder + "/frame";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    std::vector<SuiteLine> lines, expected;
    std::string error;
    int bad_line = -1;
    const bool ok = brunsvoll::campaign::ParseSuiteFile(file, lines, error);
    const bool second = SecondSuiteReading(file, expected, bad_line);
    FUZZ_CHECK(ok == second, error);
    if (ok) {
      FUZZ_CHECK(lines.size() == expected.size(), "the number of entries");
      for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(lines[i].entry == expected[i].entry, lines[i].entry);
        FUZZ_CHECK(lines[i].tolerance == expected[i].tolerance, lines[i].entry);
        FUZZ_CHECK(lines[i].bit_exact == expected[i].bit_exact, lines[i].entry);
      }
    } else {
      const std::string want =
          bad_line ? "line " + std::to_string(bad_line) + ": " : std::string("no suite");
      FUZZ_CHECK(error.starts_with(want), error + " / " + want);
    }
    return 0;
  }
  static const std::string path = FramePath();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  FUZZ_CHECK(fd >= 0 && ::write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size()),
             path);
  ::close(fd);
  const FileFrame f = brunsvoll::campaign::ReadFrameFile(path, "frame");
  const std::string expected = SecondFrameReading(file);
  FUZZ_CHECK(f.bytes.has_value() == !expected.empty(), f.problem);
  if (f.bytes)
    FUZZ_CHECK(std::string(f.bytes->begin(), f.bytes->end()) == expected, "the frame's bytes");
  else
    FUZZ_CHECK(f.problem.starts_with("not one frame of 128 words: "), f.problem);
  return 0;
}
