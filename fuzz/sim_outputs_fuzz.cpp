// The reader of a simulation's outputs (OutputsSuites, JudgeOutputs of
// campaign/outputs.h) on any vectors.txt, frame words and outputs, against a
// second reading of their format:
//
// vectors.txt: lines split at line feeds (a last line needs none); a line
// starting with '#' is a comment; every other line five fields apart by
// tabs: a stem of letters, digits, '-', '_', '.', '+'; the name and the
// suite, in which a backslash is followed by another, 't', 'n' or 'r';
// "default" or one to nine digits; the marks, escaped alike. The first line
// that does not fit is the error, before any frame is judged.
// STEM.in.hex: a regular file of at most 1280 bytes holding exactly 128
// lines of 1 to 8 hex digits; STEM.out.hex: none (NO ANSWER), or a regular
// file of at most 1792 bytes holding at most 256 lines of 1 to 5 hex digits,
// fewer than 256 being NO ANSWER (a line may end in a carriage return).
// Anything else ends the judging at that frame with the error naming the
// file; the frames before it were judged, each with its name, suite,
// tolerance, the frame rebuilt from its words and the answer from its values
// (a line of vectors.txt that is none after them is found by the reading
// ahead of the suites, OutputsSuites, before anything is judged).
// A frame whose marks start with "skipped" is SKIPPED and reads no file.
//
// The input: the first byte gives what the four files of the stems "a" and
// "b" are (two bits each: none, a regular file, a folder, a FIFO); the rest
// is vectors.txt, a.in.hex, a.out.hex, b.in.hex, b.out.hex, apart by
// "\xFF\xFE".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "campaign/outputs.h"
#include "campaign/text.h"
#include "fuzz/check.h"
#include "fuzz/files.h"

namespace {

using brunsvoll::campaign::FrameResult;
using brunsvoll::campaign::Verdict;

using brunsvoll::fuzz::File;
using brunsvoll::fuzz::Kind;
using brunsvoll::fuzz::kNone;
using brunsvoll::fuzz::Make;
using brunsvoll::fuzz::Parts;
using brunsvoll::fuzz::WriteFile;

const char* const kFiles[] = {"a.in.hex", "a.out.hex", "b.in.hex", "b.out.hex"};

std::string g_folder;

// Removes the folder and what the inputs left in it, at the process's end.
FUZZ_HARNESS void RemoveFolder() {
  for (const char* name : {"a.in.hex", "a.out.hex", "b.in.hex", "b.out.hex", "vectors.txt"}) {
    const std::string path = g_folder + "/" + name;
    if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
  }
  ::rmdir(g_folder.c_str());
}

FUZZ_HARNESS const std::string& Folder() {
  if (g_folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brunsvoll-fuzz-sim-XXXXXX";
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, pattern);
    g_folder = pattern;
    std::atexit(RemoveFolder);
  }
  return g_folder;
}

FUZZ_HARNESS std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines{""};
  for (char c : text) c == '\n' ? lines.push_back("") : lines.back().push_back(c);
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

FUZZ_HARNESS std::optional<std::string> Field(const std::string& f) {
  std::string out;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '\\') {
      out += f[i];
    } else if (i + 1 < f.size() &&
               (f[i + 1] == '\\' || f[i + 1] == 't' || f[i + 1] == 'n' || f[i + 1] == 'r')) {
      const char c = f[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : '\\';
    } else {
      return std::nullopt;
    }
  }
  return out;
}

struct Entry {
  std::string stem, name, suite, marks;
  std::optional<int> tolerance;
};

FUZZ_HARNESS std::optional<Entry> Line(const std::string& line) {
  std::vector<std::string> f{""};
  for (char c : line) c == '\t' ? f.push_back("") : f.back().push_back(c);
  if (f.size() != 5 || f[0].empty() || f[3].empty()) return std::nullopt;
  for (char c : f[0])
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.' &&
        c != '+')
      return std::nullopt;
  Entry e{f[0], "", "", "", std::nullopt};
  if (f[3] != "default") {
    if (f[3].size() > 9) return std::nullopt;
    for (char c : f[3])
      if (c < '0' || c > '9') return std::nullopt;
    e.tolerance = std::stoi(f[3]);
  }
  const auto name = Field(f[1]), suite = Field(f[2]), marks = Field(f[4]);
  if (!name || !suite || !marks) return std::nullopt;
  e.name = *name;
  e.suite = *suite;
  e.marks = *marks;
  return e;
}

// The values of a file of hex lines, or the problem of its first line that
// is none or of a line past `most`.
FUZZ_HARNESS std::string Values(const std::string& bytes, std::size_t digits, std::size_t most,
                                const std::string& noun, const std::string& whole,
                                std::vector<std::uint32_t>& values) {
  values.clear();
  const std::vector<std::string> lines = SplitLines(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool hex = !line.empty() && line.size() <= digits;
    for (char c : line) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex) {
      std::string shown = "\"" + brunsvoll::campaign::EscapedName(line.substr(0, 24));
      shown += line.size() > 24 ? "...\"" : "\"";
      std::string problem = "line " + std::to_string(i + 1) + " is " + shown + ", not a " + noun +
                            " of 1 to " + std::to_string(digits) + " hex digits";
      if (line.find_first_of("xXzZ") != std::string::npos)
        problem += " (x and z are the simulation's unknown values)";
      return problem;
    }
    if (values.size() == most)
      return "it holds more than the " + std::to_string(most) + " " + noun + "s of " + whole;
    values.push_back(static_cast<std::uint32_t>(std::stoul(line, nullptr, 16)));
  }
  return "";
}

FUZZ_HARNESS std::string KindProblem(const std::map<std::string, File>& files,
                                     const std::string& name) {
  const auto f = files.find(name);
  return brunsvoll::fuzz::KindProblem(f == files.end() ? kNone : f->second.kind);
}

struct Results : brunsvoll::campaign::ResultSink {
  std::vector<FrameResult> results;
  void Take(FrameResult&& r) override { results.push_back(std::move(r)); }
};

// What the second reading expects of one frame's files: "" and the bytes
// when they are read, else the error.
FUZZ_HARNESS std::string Expect(const std::string& dir, const std::map<std::string, File>& files,
                                const Entry& e, std::string& sent_words,
                                std::optional<std::string>& answer) {
  const std::string in = e.stem + ".in.hex", out = e.stem + ".out.hex";
  std::string problem = KindProblem(files, in);
  std::vector<std::uint32_t> words, values;
  if (problem.empty()) {
    const std::string& bytes = files.at(in).bytes;
    if (bytes.size() > 1280)
      problem =
          "it holds " + std::to_string(bytes.size()) + " bytes, more than the 128 words of a frame";
    else
      problem = Values(bytes, 8, 128, "word", "a frame", words);
    if (problem.empty() && words.size() != 128)
      problem = "it holds " + std::to_string(words.size()) + " words, not the 128 of a frame";
  }
  if (!problem.empty()) return "cannot read the frame's words " + dir + "/" + in + ": " + problem;
  for (const std::uint32_t w : words)
    for (int shift = 24; shift >= 0; shift -= 8) sent_words += static_cast<char>(w >> shift);
  problem = KindProblem(files, out);
  if (problem == "No such file or directory") {
    answer.reset();
    return "";
  }
  if (problem.empty()) {
    const std::string& bytes = files.at(out).bytes;
    if (bytes.size() > 1792)
      problem = "it holds " + std::to_string(bytes.size()) +
                " bytes, more than the 256 values of an answer";
    else
      problem = Values(bytes, 5, 256, "value", "an answer", values);
  }
  if (!problem.empty())
    return "cannot read the simulation's output " + dir + "/" + out + ": " + problem;
  answer = "";
  for (const std::uint32_t v : values)
    for (int shift = 24; shift >= 0; shift -= 8) *answer += static_cast<char>(v >> shift);
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string> parts =
      Parts(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const std::string& dir = Folder();
  std::map<std::string, File> files;
  for (int i = 0; i < 4; ++i) {
    files[kFiles[i]] = {static_cast<Kind>(data[0] >> (2 * i) & 3), parts[i + 1]};
    Make(dir + "/" + kFiles[i], files[kFiles[i]]);
  }
  WriteFile(dir + "/vectors.txt", parts[0]);

  // The second reading: the entries, or the first line that is none.
  std::vector<Entry> entries;
  std::string line_error;
  const std::vector<std::string> lines = SplitLines(parts[0]);
  for (std::size_t i = 0; i < lines.size() && line_error.empty(); ++i) {
    if (!lines[i].empty() && lines[i][0] == '#') continue;
    if (const auto e = Line(lines[i]))
      entries.push_back(*e);
    else
      line_error = dir + "/vectors.txt: line " + std::to_string(i + 1) +
                   " is not a frame's line (stem, name, suite, tolerance and marks apart by tabs)";
  }
  std::vector<std::string> suites, expected_suites;
  for (const Entry& e : entries)
    if (std::find(expected_suites.begin(), expected_suites.end(), e.suite) == expected_suites.end())
      expected_suites.push_back(e.suite);
  std::string error;
  const bool read = brunsvoll::campaign::OutputsSuites(dir, suites, error);
  FUZZ_CHECK(read == line_error.empty(), error + " / " + line_error);
  FUZZ_CHECK(read ? suites == expected_suites : error == line_error, error);

  Results judged;
  const auto out = brunsvoll::campaign::JudgeOutputs(dir, judged);
  std::size_t n = 0;
  std::string expected_error = line_error;
  // The entries before a line that is none are judged, in order, up to the
  // first whose file cannot be read: its error comes first.
  for (const Entry& e : entries) {
    std::string words;
    std::optional<std::string> answer;
    const bool skipped = e.marks.rfind("skipped", 0) == 0;
    if (!skipped) {
      if (std::string problem = Expect(dir, files, e, words, answer); !problem.empty()) {
        expected_error = problem;
        break;
      }
    }
    FUZZ_CHECK(n < judged.results.size(), "a frame not judged: " + e.stem);
    const FrameResult& r = judged.results[n++];
    FUZZ_CHECK(r.name == e.name && out.suites.at(r.suite) == e.suite, r.name);
    FUZZ_CHECK(r.tolerance_fixed == e.tolerance.has_value(), e.stem);
    if (e.tolerance) FUZZ_CHECK(r.tolerance == *e.tolerance, e.stem);
    if (skipped) {
      FUZZ_CHECK(r.verdict == Verdict::kSkipped && r.port.empty(), e.stem);
      continue;
    }
    FUZZ_CHECK(r.port == "simulation", e.stem);
    FUZZ_CHECK(r.sent.size() == 521 && std::string(r.sent.begin() + 9, r.sent.end()) == words,
               e.stem);
    const std::string received(r.received.begin(), r.received.end());
    FUZZ_CHECK(received == answer.value_or(""), e.stem);
    if (!answer || answer->size() < 1024)
      FUZZ_CHECK(r.verdict == Verdict::kNoAnswer, e.stem);
    else
      FUZZ_CHECK(r.verdict != Verdict::kNoAnswer && r.verdict != Verdict::kSkipped, e.stem);
  }
  FUZZ_CHECK(out.ok == expected_error.empty(), out.error + " / " + expected_error);
  FUZZ_CHECK(out.error == expected_error, out.error + " / " + expected_error);
  FUZZ_CHECK(judged.results.size() == n && out.frames == n, "the frames judged");
  return 0;
}
