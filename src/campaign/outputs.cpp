#include "campaign/outputs.h"

#include <sys/stat.h>

#include <cerrno>

#include "campaign/bounded_read.h"
#include "campaign/frames.h"
#include "campaign/text.h"
#include "campaign/vectors.h"
#include "check/board_check.h"
#include "check/diagnosis.h"

namespace brunsvoll::campaign {
namespace {

namespace bf = board_frame;

// The most bytes the files hold: every line its digits, a carriage return
// and a line feed.
constexpr std::size_t kInputFileBytes = kFftSize * (8 + 2);
constexpr std::size_t kOutputFileBytes = kAnswerParts * (5 + 2);

// A frame's line of vectors.txt.
struct Vector {
  std::string stem, name, suite, marks;
  std::optional<std::int32_t> tolerance;  // nothing: the check's default rule
};

// A field as the export writes it: \\, \t, \n and \r stand for a backslash,
// a tab, a line feed and a carriage return; no other backslash.
bool UnescapedField(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

bool ParseVector(const std::string& line, Vector& v) {
  const auto f = SplitFields(line);
  if (f.size() != 5 || !IsStem(f[0]) || f[3].empty()) return false;
  const bool number = f[3].size() <= 9 && f[3].find_first_not_of("0123456789") == std::string::npos;
  if (!number && f[3] != "default") return false;
  v.stem = f[0];
  v.tolerance = number ? std::optional<std::int32_t>(std::stoi(f[3])) : std::nullopt;
  return UnescapedField(f[1], v.name) && UnescapedField(f[2], v.suite) &&
         UnescapedField(f[4], v.marks);
}

// Walks vectors.txt: each frame's line in its order, within the bounds.
template <typename Each>
bool ForEachVector(const std::string& dir, std::string& error, Each each) {
  const std::string path = dir + "/" + kVectorsIndex;
  return ForEachLine(path, kMaxVectorsLineBytes, kMaxVectorsEntries,
                     " lines, the most --outputs reads", error,
                     [&](const std::string& line, std::size_t number) {
                       if (line.starts_with('#')) return true;
                       Vector v;
                       if (!ParseVector(line, v)) {
                         error = path + ": line " + std::to_string(number) +
                                 " is not a frame's line (stem, name, suite, tolerance and "
                                 "marks apart by tabs)";
                         return false;
                       }
                       return each(v);
                     });
}

// A line as the error shows it: its start, escaped.
std::string Shown(const std::string& line) {
  // Built by appending (GCC 12 at -O3 warns about some chains of +).
  std::string shown = "\"";
  shown.append(EscapedName(line.substr(0, 24)));
  if (line.size() > 24) shown.append("...");
  shown.append("\"");
  return shown;
}

// The values of a file of hex lines, at most `most` of 1 to `digits`
// digits each; false with `problem` at the first line that is none. A
// `noun` ("value") is what a line holds, `whole` ("an answer") all of them.
bool HexValues(const std::vector<std::uint8_t>& bytes, std::size_t digits, std::size_t most,
               const std::string& noun, const std::string& whole,
               std::vector<std::uint32_t>& values, std::string& problem) {
  values.clear();
  std::size_t number = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = at;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(end));
    at = end + 1;
    ++number;
    if (line.ends_with('\r')) line.pop_back();
    const bool hex = !line.empty() && line.size() <= digits &&
                     line.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!hex) {
      problem = "line " + std::to_string(number) + " is " + Shown(line) + ", not a " + noun +
                " of 1 to " + std::to_string(digits) + " hex digits";
      if (line.find_first_of("xXzZ") != std::string::npos)
        problem += " (x and z are the simulation's unknown values)";
      return false;
    }
    if (values.size() == most) {
      problem = "it holds more than the " + std::to_string(most) + " " + noun + "s of " + whole;
      return false;
    }
    values.push_back(static_cast<std::uint32_t>(std::stoul(line, nullptr, 16)));
  }
  return true;
}

// The frame whose words DIR/STEM.in.hex holds, as it is sent.
bool ReadInput(const std::string& path, FrameBytes& frame, std::string& error) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> words;
  std::string problem;
  bool ok =
      ReadBounded(path, kInputFileBytes, ", more than the 128 words of a frame", bytes, problem) &&
      HexValues(bytes, 8, kFftSize, "word", "a frame", words, problem);
  if (ok && words.size() != kFftSize) {
    ok = false;
    problem = "it holds " + std::to_string(words.size()) + " words, not the 128 of a frame";
  }
  if (!ok) {
    error = "cannot read the frame's words " + path + ": " + problem;
    return false;
  }
  Samples samples;
  for (std::size_t n = 0; n < kFftSize; ++n) {
    const bf::Halves h = bf::SplitWord(words[n]);
    samples.re[n] = h.re;
    samples.im[n] = h.im;
  }
  frame = EncodeFrame(samples);
  return true;
}

// The answer's bytes from DIR/STEM.out.hex: each value a big-endian word.
// False with `error` when the file is there but cannot be read or is none;
// `missing` when there is none at all.
bool ReadOutput(const std::string& path, std::vector<std::uint8_t>& answer, bool& missing,
                std::size_t& values_read, std::string& error) {
  struct stat st {};
  missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
  answer.clear();
  values_read = 0;
  if (missing) return true;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> values;
  std::string problem;
  if (!ReadBounded(path, kOutputFileBytes, ", more than the 256 values of an answer", bytes,
                   problem) ||
      !HexValues(bytes, 5, kAnswerParts, "value", "an answer", values, problem)) {
    error = "cannot read the simulation's output " + path + ": " + problem;
    return false;
  }
  for (const std::uint32_t v : values)
    for (const std::uint8_t b : bf::WordBytes(v)) answer.push_back(b);
  values_read = values.size();
  return true;
}

// The result of one frame; false with `error` when a file of it cannot be read.
bool JudgeVector(const std::string& dir, const Vector& v, bool bit_exact, FrameResult& r,
                 std::string& error) {
  r.name = v.name;
  const std::string why = v.marks.starts_with("skipped: ") ? v.marks.substr(9) : v.marks;
  if (v.marks.starts_with("skipped")) {
    r.verdict = Verdict::kSkipped;
    r.tolerance = v.tolerance.value_or(kDefaultCheckTolerance);
    r.tolerance_fixed = v.tolerance.has_value();
    r.diagnosis = why;
    r.check_line = "not simulated: " + why;
    r.bit_exact = kNotComputed;
    return true;
  }
  FrameBytes frame{};
  if (!ReadInput(dir + "/" + v.stem + kInputSuffix, frame, error)) return false;
  const std::string output = v.stem + kOutputSuffix;
  std::vector<std::uint8_t> answer;
  bool missing = false;
  std::size_t values = 0;
  if (!ReadOutput(dir + "/" + output, answer, missing, values, error)) return false;
  r.port = kSimulationPort;
  Judge(frame, std::move(answer), {v.tolerance, bit_exact}, r);
  if (missing) {
    r.diagnosis = "no output: " + output + " is missing";
    r.check_line = "FAIL no output: the simulation wrote no " + output;
  } else if (values < kAnswerParts) {
    r.diagnosis = "the output " + output + " holds " + std::to_string(values) +
                  " of the 256 values of an answer";
    r.check_line = "FAIL " + r.diagnosis;
  }
  return true;
}

}  // namespace

bool OutputsSuites(const std::string& dir, std::vector<std::string>& suites, std::string& error) {
  SuiteNames names(suites, kMaxVectorsSuiteBytes);
  return ForEachVector(dir, error, [&](const Vector& v) {
    if (names.Index(v.suite)) return true;
    error = names.TooMany(dir + "/" + kVectorsIndex, "--outputs");
    return false;
  });
}

ReplayOutcome JudgeOutputs(const std::string& dir, ResultSink& sink, bool bit_exact) {
  ReplayOutcome out;
  SuiteNames names(out.suites, kMaxVectorsSuiteBytes);
  out.ok = ForEachVector(dir, out.error, [&](const Vector& v) {
    const auto suite = names.Index(v.suite);
    if (!suite) {
      out.error = names.TooMany(dir + "/" + kVectorsIndex, "--outputs");
      return false;
    }
    FrameResult r;
    r.index = out.frames;
    r.suite = *suite;
    if (!JudgeVector(dir, v, bit_exact, r, out.error)) return false;
    ++out.frames;
    sink.Take(std::move(r));
    return true;
  });
  return out;
}

}  // namespace brunsvoll::campaign
