// One frame's result: the verdict, the check's figures, bit-exactness and
// the diagnosis, and what was sent and received.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "campaign/frames.h"
#include "campaign/since_last.h"

namespace brunsvoll::campaign {

enum class Verdict {
  kPass,
  kFail,
  kNoAnswer,    // fewer than 1024 bytes came back, or the frame could not be sent
  kOutOfRange,  // the exact transform leaves the 18-bit range: no fault of the board
  kSkipped,     // a frame file that is not one frame: never sent
};
// "PASS", "FAIL", "NO ANSWER", "OUT OF RANGE", "SKIPPED".
const char* VerdictText(Verdict verdict);
// Whether the verdict fails the run (exit status 1): FAIL, NO ANSWER and
// SKIPPED do.
bool FailsTheRun(Verdict verdict);

// Whether the answer is the reference fixed-point FFT's bit for bit.
enum class BitExact { kNotComputed, kYes, kNo };

// How a frame is judged: by the tolerance (nothing: the check's default
// rule), and, with `bit_exact`, an answer that is not the reference
// fixed-point FFT's bit for bit fails whatever its error.
struct JudgeRules {
  std::optional<std::int32_t> tolerance;
  bool bit_exact = false;
};

struct FrameResult {
  std::size_t index = 0;
  std::size_t suite = 0;
  std::string name;
  std::string port;  // "" when not sent
  Verdict verdict = Verdict::kSkipped;
  std::int32_t tolerance = 0;    // the bound the check judged by
  bool tolerance_fixed = false;  // set, not the check's default rule
  bool checked = false;          // the figures below hold
  long double max_error = 0;
  int max_bin = 0;
  bool max_imaginary = false;
  long double rms = 0;
  long double signal = 0;  // sum of |X|^2
  long double noise = 0;   // sum of |error|^2
  std::string bit_exact;   // the check's bit-exactness text, or "not computed"
  BitExact exactness = BitExact::kNotComputed;
  std::string diagnosis;
  // What frames failing alike share, to group them by (the diagnosis
  // carries details, the closest fault's among them): FaultKey ("none",
  // "flip-bit: bit 12 of bin 37's imaginary word", "unknown"), or
  // kHighBitsFault when answer words have bits 31..18 that are no sign
  // extension; "" when nothing was compared.
  std::string fault;
  bool out_of_range = false;       // the exact transform leaves the 18-bit range at a bin
  bool sqnr_says_nothing = false;  // the check's SqnrSaysNothing (frames below its resolution)
  std::string sqnr_note;           // why the SQNR is below 0 dB (the check's), or ""
  std::string check_line;  // the check's "PASS ..."/"FAIL ..." line, or why nothing was checked
  double seconds = 0;      // from sending the frame to the end of the check
  // The input the port's driver lost from just before the frame was sent to
  // the end of its answer (its overrun counts); nothing for a port whose
  // driver keeps no such counts, as a pseudo-terminal.
  std::optional<std::uint64_t> input_lost;
  // What changed since the last run of the history, when one is kept.
  SinceLast since_last;
  // Kept for the report, then dropped.
  std::vector<std::string> listing;
  std::vector<long double> error_re;  // board - exact per bin, when checked
  std::vector<long double> error_im;
  std::vector<std::uint8_t> sent;
  std::vector<std::uint8_t> received;
};

// The result of checking `received` against the frame `sent` by `rules`:
// the check's figures, its listing, and its diagnosis against the reference
// fixed-point FFT, whether the answer is that bit for bit ("yes", or "no: 3
// of 256 parts differ, the first at ...") and which fault of the catalogue
// it is ("none", "flip-bit: the answer is the reference with: ...",
// "unknown: ..."). The one place a verdict is decided: the run and the
// replay both judge here.
void Judge(const FrameBytes& sent, std::vector<std::uint8_t> received, const JudgeRules& rules,
           FrameResult& result);

// The fault of an answer with words whose bits 31..18 are neither zero nor
// copies of bit 17.
inline constexpr char kHighBitsFault[] =
    "high bits: words with bits 31..18 neither zero nor copies of bit 17";

// Bit-exactness of a frame that was not compared (no answer, not sent).
inline constexpr char kNotComputed[] = "not computed";

// The check's line for the input lost while the frame's answer came ("input
// lost while the answer came: 3 overruns"); "" when none was counted.
std::string InputLostLine(const FrameResult& result);

// The SQNR as the summary writes it: "60.6", "inf", "-inf", or "undefined".
std::string SqnrText(const FrameResult& result);

}  // namespace brunsvoll::campaign
