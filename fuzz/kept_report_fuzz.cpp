// The replay's reader of a kept report (Replay, ReplaySuites) on any
// frames/index.txt and kept files, against a second reading of their format:
//
// index.txt: lines split at line feeds (a last line needs none); each line
// five fields apart by tabs: a stem of letters, digits, '-', '_', '.', '+';
// "default" or one to nine digits; the suite, the frame's name and the port,
// in which a backslash is followed by another, 't', 'n', 'r', or 'x' and two
// hex digits. The first line that does not fit is the error, before any
// frame is judged.
// STEM.sent: a regular file of exactly 521 bytes; STEM.answer: a regular
// file of at most 1024. Anything else (missing, a folder, a FIFO, larger)
// ends the replay at that entry with the error naming the file; the entries
// before it were judged, each with its name, suite, port, tolerance and the
// files' bytes.
//
// The input: the first byte gives what the four kept files of the stems "a"
// and "b" are (two bits each: none, a regular file, a folder, a FIFO); the
// rest is the index, a.sent, a.answer, b.sent, b.answer, apart by "\xFF\xFE".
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

#include "campaign/replay.h"
#include "fuzz/check.h"
#include "fuzz/files.h"

namespace {

using brunsvoll::campaign::FrameResult;

using brunsvoll::fuzz::File;
using brunsvoll::fuzz::Kind;
using brunsvoll::fuzz::kNone;
using brunsvoll::fuzz::kRegular;
using brunsvoll::fuzz::Make;
using brunsvoll::fuzz::Parts;
using brunsvoll::fuzz::WriteFile;

const char* const kFiles[] = {"a.sent", "a.answer", "b.sent", "b.answer"};

std::string g_folder;

// Removes the folder and what the inputs left in it, at the process's end.
FUZZ_HARNESS void RemoveFolder() {
  for (const char* name : {"a.sent", "a.answer", "b.sent", "b.answer", "index.txt"}) {
    const std::string path = g_folder + "/frames/" + name;
    if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
  }
  ::rmdir((g_folder + "/frames").c_str());
  ::rmdir(g_folder.c_str());
}

// The folder of the report, made once per process; its kept files made
// again for each input.
FUZZ_HARNESS const std::string& Folder() {
  if (g_folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brunsvoll-fuzz-kept-XXXXXX";
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, pattern);
    FUZZ_CHECK(::mkdir((pattern + "/frames").c_str(), 0700) == 0, pattern);
    g_folder = pattern;
    std::atexit(RemoveFolder);
  }
  return g_folder;
}

// The second reading of an escaped field.
FUZZ_HARNESS std::optional<std::string> Field(const std::string& f) {
  std::string out;
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '\\') {
      out += f[i];
    } else if (i + 1 < f.size() &&
               (f[i + 1] == '\\' || f[i + 1] == 't' || f[i + 1] == 'n' || f[i + 1] == 'r')) {
      const char c = f[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : '\\';
    } else if (i + 3 < f.size() && f[i + 1] == 'x' && hex(f[i + 2]) && hex(f[i + 3])) {
      out += static_cast<char>(std::stoi(f.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

struct Entry {
  std::string stem, suite, name, port;
  std::optional<int> tolerance;
};

FUZZ_HARNESS std::optional<Entry> Line(const std::string& line) {
  std::vector<std::string> f{""};
  for (char c : line) c == '\t' ? f.push_back("") : f.back().push_back(c);
  if (f.size() != 5 || f[0].empty() || f[1].empty()) return std::nullopt;
  for (char c : f[0])
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.' &&
        c != '+')
      return std::nullopt;
  Entry e{f[0], "", "", "", std::nullopt};
  if (f[1] != "default") {
    if (f[1].size() > 9) return std::nullopt;
    for (char c : f[1])
      if (c < '0' || c > '9') return std::nullopt;
    e.tolerance = std::stoi(f[1]);
  }
  const auto suite = Field(f[2]), name = Field(f[3]), port = Field(f[4]);
  if (!suite || !name || !port) return std::nullopt;
  e.suite = *suite;
  e.name = *name;
  e.port = *port;
  return e;
}

// What the second reading says of a kept file: "" when it is read.
FUZZ_HARNESS std::string Problem(const std::map<std::string, File>& kept, const std::string& file,
                                 bool sent) {
  const auto k = kept.find(file);
  if (k == kept.end()) return brunsvoll::fuzz::KindProblem(kNone);
  if (k->second.kind != kRegular) return brunsvoll::fuzz::KindProblem(k->second.kind);
  const std::size_t n = k->second.bytes.size();
  if (sent && n != 521) return "it holds " + std::to_string(n) + " bytes, not one frame of 521";
  if (!sent && n > 1024)
    return "it holds " + std::to_string(n) + " bytes, more than the 1024 of an answer";
  return "";
}

struct Results : brunsvoll::campaign::ResultSink {
  std::vector<FrameResult> results;
  void Take(FrameResult&& r) override { results.push_back(std::move(r)); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string> parts =
      Parts(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const std::string& dir = Folder();
  std::map<std::string, File> kept;
  for (int i = 0; i < 4; ++i) {
    kept[kFiles[i]] = {static_cast<Kind>(data[0] >> (2 * i) & 3), parts[i + 1]};
    Make(dir + "/frames/" + kFiles[i], kept[kFiles[i]]);
  }
  WriteFile(dir + "/frames/index.txt", parts[0]);

  // The second reading: the entries, or the first line that is none.
  std::vector<std::string> lines{""};
  for (char c : parts[0]) c == '\n' ? lines.push_back("") : lines.back().push_back(c);
  if (lines.back().empty()) lines.pop_back();
  std::vector<Entry> entries;
  std::string line_error;
  for (std::size_t i = 0; i < lines.size() && line_error.empty(); ++i) {
    if (const auto e = Line(lines[i]))
      entries.push_back(*e);
    else
      line_error = dir + "/frames/index.txt: line " + std::to_string(i + 1) +
                   " is not an entry of kept frames";
  }
  std::vector<std::string> suites, expected_suites;
  for (const Entry& e : entries)
    if (std::find(expected_suites.begin(), expected_suites.end(), e.suite) == expected_suites.end())
      expected_suites.push_back(e.suite);
  std::string error;
  const bool read = brunsvoll::campaign::ReplaySuites(dir, suites, error);
  FUZZ_CHECK(read == line_error.empty(), error + " / " + line_error);
  FUZZ_CHECK(read ? suites == expected_suites : error == line_error, error);

  Results replayed;
  const auto out = brunsvoll::campaign::Replay(dir, replayed);
  std::size_t judged = 0;
  std::string expected_error = line_error;
  for (const Entry& e : entries) {
    const std::string stem = dir + "/frames/" + e.stem;
    const std::string sent = Problem(kept, e.stem + ".sent", true);
    const std::string answer = sent.empty() ? Problem(kept, e.stem + ".answer", false) : "";
    if (!sent.empty() || !answer.empty()) {
      expected_error = "cannot read the kept frame " + stem +
                       (sent.empty() ? ".answer: " : ".sent: ") + (sent.empty() ? answer : sent);
      break;
    }
    FUZZ_CHECK(judged < replayed.results.size(), "a frame not judged: " + e.stem);
    const FrameResult& r = replayed.results[judged++];
    FUZZ_CHECK(r.name == e.name && r.port == e.port, r.name);
    FUZZ_CHECK(out.suites.at(r.suite) == e.suite, e.suite);
    FUZZ_CHECK(r.tolerance_fixed == e.tolerance.has_value(), e.stem);
    if (e.tolerance) FUZZ_CHECK(r.tolerance == *e.tolerance, e.stem);
    FUZZ_CHECK(std::string(r.sent.begin(), r.sent.end()) == kept[e.stem + ".sent"].bytes, e.stem);
    FUZZ_CHECK(std::string(r.received.begin(), r.received.end()) == kept[e.stem + ".answer"].bytes,
               e.stem);
  }
  FUZZ_CHECK(out.ok == expected_error.empty(), out.error + " / " + expected_error);
  FUZZ_CHECK(out.error == expected_error, out.error + " / " + expected_error);
  FUZZ_CHECK(replayed.results.size() == judged && out.frames == judged, "the frames judged");
  return 0;
}
