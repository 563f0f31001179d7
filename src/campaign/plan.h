// What a campaign runs: its suites, in order, and every frame in them.
//
// A suite is a built-in suite's or frame's name (frames.h), a folder of frame
// files, or one frame file. A frame file is a script when "Convert to bin"
// makes one frame of 128 words of it (hexfile/convert.h: a generated script
// with a trailing Ctrl-Z or tab is one), else a binary image when its bytes
// are one frame. A file that is neither is kept in the plan under its name
// with the reason, reported and never sent (SKIPPED, which fails the run):
// for a file with a zero byte what its bytes lack as a binary image, for any
// other where its script's image ends (the byte and its offset). A suite
// file (a name ending in ".suite") lists suites, one a line:
//
//   # the nightly regression of the FFT
//   impulses
//   harmonics tolerance 32
//   random:200:7
//   vectors/ bit-exact       a folder, relative to the suite file's folder
//
// Blank lines and lines whose first non-blank is '#' are skipped; a line may
// end in "tolerance N" (N a whole number from 0), the bound for its frames,
// and in "bit-exact", by which an answer to its frames that is not the
// reference fixed-point FFT's bit for bit fails (in either order).
// A line holding a NUL byte is refused, even a comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "campaign/frames.h"

namespace brunsvoll::campaign {

inline constexpr char kSuiteFileSuffix[] = ".suite";

// One frame file of a folder or named alone.
struct FileFrame {
  std::string name;                 // the file's name
  std::optional<FrameBytes> bytes;  // nothing: not one frame of 128 words
  std::string problem;              // why not
};

struct Suite {
  std::string name;  // as written: "impulses", "frames/"
  // The bound its frames are judged by; nothing: the check's default rule
  // (64 units, raised where the reference fixed-point FFT itself errs more).
  std::optional<std::int32_t> tolerance;
  std::variant<BuiltinSuite, std::vector<FileFrame>> frames;
  bool bit_exact = false;  // its frames judged bit-exact too
  std::size_t size() const;
};

// One frame of the plan, made when it is run.
struct PlannedFrame {
  std::size_t index = 0;  // in the whole campaign, from 0
  std::size_t suite = 0;
  std::string name;
  std::optional<std::int32_t> tolerance;
  std::optional<FrameBytes> bytes;
  std::string problem;     // when there are no bytes
  bool bit_exact = false;  // judged bit-exact too (its suite's rule)
};

class Plan {
 public:
  void Add(Suite suite);
  const std::vector<Suite>& suites() const { return suites_; }
  std::size_t size() const { return total_; }
  PlannedFrame Frame(std::size_t index) const;

 private:
  std::vector<Suite> suites_;
  std::vector<std::size_t> starts_;  // the index of each suite's first frame
  std::size_t total_ = 0;
};

// Reads one frame file: a script that converts to exactly one frame, or a
// binary image of one. Never waits on a FIFO or a device; a file over 1 MiB
// is not read.
FileFrame ReadFrameFile(const std::string& path, const std::string& name);

// The suite that `suite_name` names (a built-in name, a folder, a frame file or a
// suite file), its relative paths read from `base` (the working directory
// when empty). Adds to `plan`; false with `error` set when it cannot be read.
bool AddSuites(const std::string& suite_name, std::optional<std::int32_t> tolerance,
               const std::string& base, Plan& plan, std::string& error);

// The lines of a suite file: the entry, its tolerance and whether it is
// judged bit-exact, or the error of the first line that does not fit ("line
// 3: ...").
struct SuiteLine {
  std::string entry;
  std::optional<std::int32_t> tolerance;
  bool bit_exact = false;
};
bool ParseSuiteFile(const std::string& text, std::vector<SuiteLine>& lines, std::string& error);

}  // namespace brunsvoll::campaign
