// Checking the board's answer against the exact transform of what was sent.
//
// What was sent: the bytes the last "Send" or "Send binary" transmitted; they
// must form exactly one frame of 128 words. What came back: the bytes
// received since that transmission; the answer is their first 1024 bytes,
// 128 bins (the layout: core/board_frame.h, docs/board-protocol.md). A word
// with any of bits 31..18 set is counted ("stray high bits"), and its value
// still read from bits 17..0. Bits 31..18 that are all copies of bit 17 are
// a sign extension and judged no further; any others (0xFFFC0000 for 0)
// fail the check at the first such word, named by its bin and part.
//
// Everything here is numbers: the functions are pure and cheap and make no
// text. check/check_report.h turns a result into the listing and the status
// and verdict lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "check/diagnosis.h"
#include "check/exact_dft.h"
#include "core/board_frame.h"
#include "core/sizes.h"

namespace brunsvoll {

inline constexpr std::size_t kAnswerBytes = board_frame::kAnswerBytes;
inline constexpr std::size_t kFrameBytes = board_frame::kFftFrameBytes;
// The default judgement: a tolerance of 64 units, raised on a frame where the
// reference fixed-point FFT itself (the transform the board is meant to run)
// is further than that from the exact transform, to its largest error there
// rounded up to a whole unit; so an answer that is the reference bit for bit
// never fails on a frame whose exact transform is in range. Except on a frame
// where a result inside the reference leaves 18 bits and wraps: its error
// there (up to about 262 000 units) says nothing of the board, and would let
// any answer pass, so the default judges such a frame by bit-exactness
// instead: PASS when every bin's value (bits 17..0) is the reference's, FAIL
// at the first that is not. A tolerance set by "Check tolerance..." is a
// fixed bound instead, on every frame.
inline constexpr std::int32_t kDefaultCheckTolerance = 64;

// Why nothing could be compared, with the numbers its text names.
enum class CheckProblem {
  kNone,
  kNothingSent,      // no byte sent
  kStartByte,        // the first byte sent is not the start byte
  kHeaderCutShort,   // fewer bytes sent than a header
  kWordsHeld,        // the frame sent holds other than 128 words
  kCountAnnounced,   // its header announces other than 128 words
  kBytesAfterFrame,  // more bytes sent than the frame
  kAnswerCutShort,   // fewer bytes received than an answer
};
struct CheckFault {
  CheckProblem problem = CheckProblem::kNone;
  std::size_t bytes = 0;        // bytes sent (or received, for kAnswerCutShort)
  std::uint8_t first_byte = 0;  // the first byte sent
  std::uint32_t count = 0;      // the word count the header announces
};

// The 128 inputs of the frame sent, or the fault that leaves none.
struct SentFrame {
  std::optional<Complex128> inputs;
  CheckFault fault;
};
SentFrame ReadSentFrame(std::span<const std::uint8_t> sent);

// The board's 128 bins, or the fault that leaves none.
struct BoardAnswer {
  std::array<std::int32_t, kFftSize> re{};
  std::array<std::int32_t, kFftSize> im{};
  std::array<bool, kFftSize> stray_re{};  // any of bits 31..18 set in the real word
  std::array<bool, kFftSize> stray_im{};
  std::array<bool, kFftSize> bad_high_re{};  // bits 31..18 that are no sign extension
  std::array<bool, kFftSize> bad_high_im{};
  std::array<std::uint32_t, kFftSize> word_re{};  // the words as received
  std::array<std::uint32_t, kFftSize> word_im{};
};
struct AnswerReading {
  std::optional<BoardAnswer> answer;
  CheckFault fault;
};
AnswerReading ReadBoardAnswer(std::span<const std::uint8_t> received);

// A word with stray high bits: its bin and its part.
struct StrayWord {
  int bin = 0;
  bool imaginary = false;
  friend bool operator==(const StrayWord&, const StrayWord&) = default;
};

// Whether an exact part fits the answer's 18-bit field.
constexpr bool InFieldRange(long double value) {
  return value >= board_frame::kFieldMin && value <= board_frame::kFieldMax;
}

// The outcome of one check.
struct BoardCheck {
  bool checked = false;  // false: `fault` says why nothing was compared
  CheckFault fault;
  bool pass = false;
  std::int32_t tolerance = 0;       // the bound judged by
  bool tolerance_fixed = false;     // set, not the default rule
  long double reference_error = 0;  // the reference FFT's largest |error| on this frame
  BoardAnswer answer;               // the board's bins as read
  Complex128 exact;                 // the exact transform of the frame sent
  Complex128 error;                 // board - exact, per part
  long double max_error = 0;        // the largest |error| of any part
  int max_bin = 0;                  // where it is (the first such bin)
  bool max_imaginary = false;       // in the imaginary part
  bool over_tolerance = false;      // max_error > tolerance
  long double rms = 0;              // root mean square of the 256 part errors
  long double signal = 0;           // sum of |X|^2
  long double noise = 0;            // sum of |error|^2
  long double reference_noise = 0;  // sum of |reference FFT - exact|^2
  std::vector<int> out_of_range;    // bins with an exact part outside the 18-bit field
  std::vector<StrayWord> strays;    // words with stray high bits, in bin order
  std::vector<StrayWord> bad_high;  // of them, those whose high bits are no sign extension
  int failed_bin = -1;              // the bin a failed check names, -1 when it passes
  std::size_t received = 0;         // bytes received since the frame
  Diagnosis diagnosis;              // against the reference fixed-point FFT
  bool reference_wrapped = false;   // a result inside the reference left 18 bits
  // The default rule on a frame the reference wraps: the verdict is whether
  // every bin's value is the reference's; `tolerance` (64, not raised) and
  // `over_tolerance` are figures then, not the verdict.
  bool judged_bit_exact = false;
  int different_bin = -1;  // judged so: the first bin whose value is not the reference's
};

// Compares the answer in `received` with the exact transform of the frame in
// `sent`, judged by `fixed_tolerance`, or by the default rule above when
// there is none, and diagnoses it against the reference fixed-point FFT. A
// frame or an answer that cannot be read gives `checked` false and its fault.
BoardCheck CheckBoardAnswer(std::span<const std::uint8_t> sent,
                            std::span<const std::uint8_t> received,
                            std::optional<std::int32_t> fixed_tolerance);

// Whether the frame's exact transform is below what the fixed-point
// transform resolves: on a frame in range that the reference FFT does not
// wrap, the reference's own errors carry at least the signal's energy (its
// SQNR is 0 dB or less), as on an impulse of one unit, whose every bin is 1
// while the rounding of seven stages errs by up to 4. An SQNR there says
// nothing of the board.
bool BelowResolution(const BoardCheck& check);
// Whether the check's SQNR says nothing of the board: it is below 0 dB on a
// frame below the resolution (BelowResolution) whose errors pass the check,
// so that the errors are the transform's rounding, not the board's fault.
bool SqnrSaysNothing(const BoardCheck& check);

}  // namespace brunsvoll
