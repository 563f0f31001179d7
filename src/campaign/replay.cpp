/*
 * Re-checks the frames and answers that a report kept, driven by the report's own index. Each
 * index line is parsed into an entry, its two files are read within fixed size limits, and the
 * judged result goes to the caller's sink before the next line is taken. The first bad line or
 * unreadable file ends the walk with an error, but results already handed over stay with the sink.
 * A separate check, to be made before a new report is opened, tells whether that report would
 * overwrite the one being read.
 */
#include "campaign/replay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "campaign/bounded_read.h"
#include "campaign/report_files.h"
#include "campaign/text.h"

namespace brunsvoll::campaign {
namespace {

struct Entry {
  std::string stem, suite, name, port;
  std::optional<std::int32_t> tolerance;  // nothing: the check's default rule
};

bool ParseEntry(const std::string& line, Entry& e) {
  const auto f = SplitFields(line);
  // An empty tolerance is refused here because the digit test below would accept it and std::stoi
  // throws on an empty string.
  if (f.size() != 5 || !IsStem(f[0]) || f[1].empty()) return false;
  // Nine digits keep std::stoi in range: 999999999 is below 2147483647, while ten digits could
  // pass it. So "32" gives 32, "default" gives no value, and "-1" or "3.5" is refused.
  const bool number = f[1].size() <= 9 && f[1].find_first_not_of("0123456789") == std::string::npos;
  if (!number && f[1] != "default") return false;
  e.stem = f[0];
  e.tolerance = number ? std::optional<std::int32_t>(std::stoi(f[1])) : std::nullopt;
  return UnescapedName(f[2], e.suite) && UnescapedName(f[3], e.name) && UnescapedName(f[4], e.port);
}

// Walks the index: each entry in its order, within the bounds.
template <typename Each>
bool ForEachEntry(const std::string& dir, std::string& error, Each each) {
  const std::string index = dir + "/frames/index.txt";
  return ForEachLine(
      index, kMaxIndexLineBytes, kMaxIndexEntries, " kept frames, the most a replay reads", error,
      [&](const std::string& line, std::size_t number) {
        Entry e;
        if (!ParseEntry(line, e)) {
          error = index + ": line " + std::to_string(number) + " is not an entry of kept frames";
          return false;
        }
        return each(e);
      });
}

// The kept frame and answer of an entry; false with the error naming the
// file that cannot be read.
bool ReadFrame(const std::string& stem, FrameBytes& frame, std::vector<std::uint8_t>& answer,
               std::string& error) {
  static constexpr char kNotAFrame[] = ", not one frame of 521";
  std::vector<std::uint8_t> sent;
  std::string problem;
  const std::string sent_path = stem + ".sent", answer_path = stem + ".answer";
  bool ok = ReadBounded(sent_path, kFrameSize, kNotAFrame, sent, problem);
  // A file that is too short is caught here: 520 bytes give "it holds 520 bytes, not one frame of
  // 521". An answer gets no such test, since one cut short is still judged.
  if (ok && sent.size() != kFrameSize) {
    ok = false;
    problem = "it holds " + std::to_string(sent.size()) + " bytes" + kNotAFrame;
  }
  if (!ok) {
    error = "cannot read the kept frame " + sent_path + ": " + problem;
    return false;
  }
  if (!ReadBounded(answer_path, kMaxAnswerBytes, ", more than the 1024 of an answer", answer,
                   problem)) {
    error = "cannot read the kept frame " + answer_path + ": " + problem;
    return false;
  }
  std::copy(sent.begin(), sent.end(), frame.begin());
  return true;
}

}  // namespace

// Walks the index in the same order and under the same name limit as Replay, so an unchanged index
// gives a suite the same number in both.
bool ReplaySuites(const std::string& dir, std::vector<std::string>& suites, std::string& error) {
  SuiteNames names(suites, kMaxIndexSuiteBytes);
  return ForEachEntry(dir, error, [&](const Entry& e) {
    if (names.Index(e.suite)) return true;
    error = names.TooMany(dir + "/frames/index.txt", "a replay");
    return false;
  });
}

ReplayOutcome Replay(const std::string& dir, ResultSink& sink, bool bit_exact) {
  ReplayOutcome out;
  SuiteNames names(out.suites, kMaxIndexSuiteBytes);
  out.ok = ForEachEntry(dir, out.error, [&](const Entry& e) {
    const auto suite = names.Index(e.suite);
    if (!suite) {
      out.error = names.TooMany(dir + "/frames/index.txt", "a replay");
      return false;
    }
    FrameBytes frame{};
    std::vector<std::uint8_t> answer;
    if (!ReadFrame(dir + "/frames/" + e.stem, frame, answer, out.error)) return false;
    FrameResult r;
    // Numbered by position in this replay, from 0, not by the digits in the stem. The count rises
    // after the files are read, so an entry that fails is not counted.
    r.index = out.frames++;
    r.suite = *suite;
    r.name = e.name;
    r.port = e.port;
    Judge(frame, std::move(answer), {e.tolerance, bit_exact}, r);
    sink.Take(std::move(r));
    return true;
  });
  return out;
}

bool ReportFolderFree(const std::string& dir, const std::string& report, std::string& error) {
  const auto same = [](const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // Device and inode together identify a file, and stat follows links, so two spellings of one
    // folder match. A path that cannot be examined matches nothing, which leaves a folder not yet
    // made free.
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
