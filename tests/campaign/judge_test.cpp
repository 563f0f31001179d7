// The one place a frame's verdict is decided, by its rules: the tolerance
// alone, or bit-exactness too, against answers a board really gives (its
// own fixed-point FFT, one unit off in two bins, a flipped bit, too short).
#include <gtest/gtest.h>

#include "campaign/result.h"
#include "tools/board/board.h"
#include "tools/board/faults.h"

namespace brunsvoll::campaign {
namespace {

// The correct answer that the altered ones are made from. Each 4-byte word after the 9 header
// bytes is put together most significant byte first, transformed by the board's own FFT and
// encoded as the board would send it.
std::vector<std::uint8_t> BoardAnswer(const FrameBytes& frame) {
  std::array<std::uint32_t, 128> words{};
  for (std::size_t n = 0; n < 128; ++n)
    for (std::size_t b = 0; b < 4; ++b) words[n] = words[n] << 8 | frame[9 + 4 * n + b];
  return board::EncodeBins(board::BoardFft(words));
}

enum class Answer { kCorrect, kTwoBinsOneUnitOff, kBitFlipped, kShort };

// Each kind starts from the correct answer and spoils it in one way, so a change of verdict comes
// from that fault alone.
std::vector<std::uint8_t> Make(const FrameBytes& frame, Answer kind) {
  std::vector<std::uint8_t> a = BoardAnswer(frame);
  if (kind == Answer::kTwoBinsOneUnitOff) {
    // Bin 5's real part goes up by one unit and bin 40's imaginary part down by one: small enough
    // for the tolerance, yet no longer bit-exact.
    board::ApplyNudge(a, {5, false, 1});
    board::ApplyNudge(a, {40, true, -1});
  }
  if (kind == Answer::kBitFlipped) board::FlipBit(a, {37, true, 12});
  // A whole answer is 1024 bytes, so 300 bytes cannot be judged as a transform and count as no
  // answer.
  if (kind == Answer::kShort) a.resize(300);
  return a;
}

// One answer, the rule it is judged by and what must come out. The check line is given by its
// start, as the rest holds measured errors.
struct Case {
  const char* frame;
  Answer answer;
  bool bit_exact;  // the rule
  Verdict want;
  const char* check_line_starts;
  BitExact exactness;
};

// The edge-max rows fix which rule goes first. A correct answer stays out of range even when
// bit-exactness is asked for, but an inexact one then fails instead of being excused by the range.
const Case kCases[] = {
    {"random-7-3", Answer::kCorrect, false, Verdict::kPass, "PASS", BitExact::kYes},
    {"random-7-3", Answer::kCorrect, true, Verdict::kPass, "PASS", BitExact::kYes},
    {"random-7-3", Answer::kTwoBinsOneUnitOff, false, Verdict::kPass, "PASS", BitExact::kNo},
    {"random-7-3", Answer::kTwoBinsOneUnitOff, true, Verdict::kFail,
     "FAIL not bit-exact (the check: PASS max error ", BitExact::kNo},
    {"impulse-0-512", Answer::kTwoBinsOneUnitOff, true, Verdict::kFail,
     "FAIL not bit-exact (the check: PASS", BitExact::kNo},
    {"random-7-3", Answer::kBitFlipped, false, Verdict::kFail, "FAIL max error", BitExact::kNo},
    {"random-7-3", Answer::kBitFlipped, true, Verdict::kFail, "FAIL max error", BitExact::kNo},
    {"random-7-3", Answer::kShort, true, Verdict::kNoAnswer, "", BitExact::kNotComputed},
    {"edge-max", Answer::kCorrect, true, Verdict::kOutOfRange, "", BitExact::kYes},
    {"edge-max", Answer::kTwoBinsOneUnitOff, false, Verdict::kOutOfRange, "", BitExact::kNo},
    {"edge-max", Answer::kTwoBinsOneUnitOff, true, Verdict::kFail, "FAIL not bit-exact",
     BitExact::kNo},
};

TEST(Judge, BitExactnessFailsEveryOtherAnswerWithTheDiagnosisAsWithout) {
  for (const Case& c : kCases) {
    const std::string shown = std::string(c.frame) + " answer " +
                              std::to_string(static_cast<int>(c.answer)) +
                              (c.bit_exact ? " bit-exact" : "");
    const FrameBytes frame = *FrameByName(c.frame);
    FrameResult strict, plain;
    // With no tolerance given, this call differs from the next one at most in the bit-exact flag,
    // so a difference between the two results is that flag's doing.
    Judge(frame, Make(frame, c.answer), {std::nullopt, c.bit_exact}, strict);
    Judge(frame, Make(frame, c.answer), {}, plain);
    EXPECT_EQ(strict.verdict, c.want) << shown << ": " << strict.check_line;
    EXPECT_TRUE(strict.check_line.starts_with(c.check_line_starts))
        << shown << ": " << strict.check_line;
    EXPECT_EQ(strict.exactness, c.exactness) << shown;
    // Exactness is measured whether or not the rule asks for it; the rule changes only what
    // follows from it.
    EXPECT_EQ(strict.bit_exact, plain.bit_exact) << shown;
    // Holds for the passing answers that bit-exactness turns into failures. The edge-max row that
    // fails is not among them, because its plain verdict is out of range.
    if (c.want == Verdict::kFail && plain.verdict == Verdict::kPass) {
      EXPECT_TRUE(strict.diagnosis.starts_with("unknown: ")) << shown << ": " << strict.diagnosis;
      // The check's whole line is kept inside the new one, so the measured error is still there to
      // read.
      EXPECT_EQ(strict.check_line, "FAIL not bit-exact (the check: " + plain.check_line + ")");
    }
    if (plain.verdict == strict.verdict) {
      EXPECT_EQ(strict.diagnosis, plain.diagnosis) << shown;
    }
  }
}

}  // namespace
}  // namespace brunsvoll::campaign
