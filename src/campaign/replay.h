// Replay: the frames and answers a report kept (frames/index.txt and the
// files it lists) checked again, with no board, giving the same figures.
//
// A report is shared between people, so what it holds is outside input. The
// replay opens only regular files (a link to one is followed): a FIFO, a
// device or a folder in a kept file's place is an error, never waited on or
// read. It reads at most what a frame needs and a bounded index:
//
//   NNNNN-NAME.sent     exactly one frame, 521 bytes
//   NNNNN-NAME.answer   at most 1024 bytes (fewer: an answer cut short)
//   index.txt           at most kMaxIndexEntries lines of at most
//                       kMaxIndexLineBytes bytes, naming suites whose
//                       different names take at most kMaxIndexSuiteBytes
//
// A kept file that is larger is an error: the report never writes one, so
// it is not what the report kept. Each line of index.txt is one kept frame,
// five fields apart by tabs: the files' stem (letters, digits, '-', '_', '.',
// '+'), the tolerance (a whole number of at most nine digits, or "default"),
// the suite, the frame's name and its port, the last three as EscapedName
// writes them (text.h), so that every name comes back byte for byte.
#pragma once

#include <string>
#include <vector>

#include "campaign/runner.h"

namespace brunsvoll::campaign {

inline constexpr std::size_t kMaxIndexEntries = 1000000;
inline constexpr std::size_t kMaxIndexLineBytes = 65536;
inline constexpr std::size_t kMaxIndexSuiteBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxAnswerBytes = 1024;

struct ReplayOutcome {
  bool ok = false;  // false: the report could not be read; `error` says why
  std::string error;
  std::vector<std::string> suites;  // the suites of the frames replayed, by index
  std::size_t frames = 0;
};

// Checks every kept frame of the report in `dir` again (bit-exact too when
// `bit_exact`) and hands its result to `sink`, in the report's order. A listed file that is missing or cannot
// be read ends the replay with its error, which names the file.
ReplayOutcome Replay(const std::string& dir, ResultSink& sink, bool bit_exact = false);

// The suites a replay will name, read ahead from the index (for a report of
// the replay); false with `error` when the index cannot be read or breaks a
// rule above.
bool ReplaySuites(const std::string& dir, std::vector<std::string>& suites, std::string& error);

// Whether a report of the replay of `dir` may be written into `report`:
// false, with the reason, when `report` is that report's folder, or keeps
// its frames in the same frames/ folder or the same index.txt (compared as
// files, whatever the names and links), since writing it would remove the
// kept frames before they are read. A `report` that does not exist yet is
// free.
bool ReportFolderFree(const std::string& dir, const std::string& report, std::string& error);

}  // namespace brunsvoll::campaign
