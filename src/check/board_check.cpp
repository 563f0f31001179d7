/*
 * Reads the bytes sent and received, and judges the received bins against the exact transform of
 * the frame sent. CheckBoardAnswer reads both sides first, and a fault in either returns with
 * nothing compared. Compare then records the errors and the suspect bins, and a fixed-point run on
 * the same words settles which default rule applies. Judge must come last, since it reads the
 * flags and lists the earlier steps left in the BoardCheck. The two predicates at the end only
 * read a finished check.
 */
#include "check/board_check.h"

#include <algorithm>
#include <cmath>

#include "check/fixed_fft.h"

namespace brunsvoll {
namespace {

namespace bf = board_frame;
constexpr std::size_t kN = kFftSize;

// Why `sent` is not one frame of 128 words, or kNone.
CheckProblem FrameProblem(std::span<const std::uint8_t> sent, std::uint32_t count) {
  // Needs at least a header's worth of bytes: the subtraction is unsigned and would wrap on fewer.
  // ReadSentFrame tests that before the call.
  const std::size_t held = (sent.size() - bf::kHeaderBytes) / bf::kWordBytes;
  const std::size_t rest = (sent.size() - bf::kHeaderBytes) % bf::kWordBytes;
  // A wrong count that matches the bytes held means a whole frame of the wrong size, so the words
  // are blamed; otherwise the header is. A count of 64 with 64 words gives kWordsHeld, a count of
  // 64 with 128 words gives kCountAnnounced.
  if (count != bf::kFftWords)
    return held == count && rest == 0 ? CheckProblem::kWordsHeld : CheckProblem::kCountAnnounced;
  if (sent.size() < kFrameBytes) return CheckProblem::kWordsHeld;
  if (sent.size() > kFrameBytes) return CheckProblem::kBytesAfterFrame;
  return CheckProblem::kNone;
}

}  // namespace

// Each test guards the read after it: emptiness before the first byte, the header length before
// the count. The fault's fields are filled as they become known, so a header cut short leaves
// count at 0.
SentFrame ReadSentFrame(std::span<const std::uint8_t> sent) {
  SentFrame f;
  f.fault.bytes = sent.size();
  if (sent.empty()) {
    f.fault.problem = CheckProblem::kNothingSent;
    return f;
  }
  f.fault.first_byte = sent[0];
  if (sent[0] != bf::kStart) {
    f.fault.problem = CheckProblem::kStartByte;
    return f;
  }
  if (sent.size() < bf::kHeaderBytes) {
    f.fault.problem = CheckProblem::kHeaderCutShort;
    return f;
  }
  f.fault.count = bf::ReadWord(sent, bf::kCountAt);
  f.fault.problem = FrameProblem(sent, f.fault.count);
  if (f.fault.problem != CheckProblem::kNone) return f;
  Complex128 x;
  for (std::size_t n = 0; n < kN; ++n) {
    const bf::Halves h = bf::SplitWord(bf::ReadWord(sent, bf::kHeaderBytes + bf::kWordBytes * n));
    x.re[n] = h.re;
    x.im[n] = h.im;
  }
  f.inputs = x;
  return f;
}

AnswerReading ReadBoardAnswer(std::span<const std::uint8_t> received) {
  AnswerReading r;
  r.fault.bytes = received.size();
  // Only too few bytes are a fault; bytes past the answer are ignored here.
  if (received.size() < kAnswerBytes) {
    r.fault.problem = CheckProblem::kAnswerCutShort;
    return r;
  }
  BoardAnswer a;
  for (std::size_t k = 0; k < kN; ++k) {
    const std::uint32_t re = bf::ReadWord(received, 2 * bf::kWordBytes * k);
    const std::uint32_t im = bf::ReadWord(received, 2 * bf::kWordBytes * k + bf::kWordBytes);
    // The value comes from the low 18 bits whatever the high bits hold, and the flags record those
    // separately. 0xFFFFFFFF reads as -1 with the stray flag set but not the bad-high one, being a
    // plain sign extension.
    a.re[k] = bf::FieldValue(re);
    a.im[k] = bf::FieldValue(im);
    a.stray_re[k] = bf::HasStrayBits(re);
    a.stray_im[k] = bf::HasStrayBits(im);
    a.bad_high_re[k] = bf::HasBadHighBits(re);
    a.bad_high_im[k] = bf::HasBadHighBits(im);
    a.word_re[k] = re;
    a.word_im[k] = im;
  }
  r.answer = a;
  return r;
}

namespace {

// The inputs as integers, for the exact transform.
struct IntInputs {
  std::array<std::int32_t, kN> re{};
  std::array<std::int32_t, kN> im{};
};
// The casts lose nothing, because ReadSentFrame filled these parts from the integer halves of the
// words.
IntInputs Integers(const Complex128& x) {
  IntInputs in;
  for (std::size_t n = 0; n < kN; ++n) {
    in.re[n] = static_cast<std::int32_t>(x.re[n]);
    in.im[n] = static_cast<std::int32_t>(x.im[n]);
  }
  return in;
}

// value - exact, held exactly and evaluated.
ExactReal ErrorOf(std::int32_t value, const ExactReal& exact) {
  // The subtraction is done on the coefficients, with the whole number going into q[0], so
  // rounding enters only at Evaluate. Larger needs the coefficients to recognise exact ties.
  ExactReal e;
  for (std::size_t j = 0; j < e.q.size(); ++j) e.q[j] = -exact.q[j];
  e.q[0] += value;
  e.value = Evaluate(e.q);
  return e;
}

// Whether |e| is larger than |best|: an exact tie is not (the first part on
// a tie is kept).
bool Larger(const ExactReal& e, const ExactReal& best) {
  // Tested before the rounded values, which could differ in their last digits for equal magnitudes
  // and so let rounding choose the bin that is named.
  if (SameMagnitude(e.q, best.q)) return false;
  return std::fabs(e.value) > std::fabs(best.value);
}

// The largest |value - exact| of any part, and the sum of their squares.
struct Errors {
  long double largest = 0;
  long double squares = 0;
};
// Keeps no position, so a plain floating-point maximum is enough here, where Compare needs Larger.
Errors ErrorsOf(const FixedBins& bins, const ExactSpectrum& X) {
  Errors e;
  for (std::size_t k = 0; k < kN; ++k)
    for (const long double error :
         {ErrorOf(bins.re[k], X.re[k]).value, ErrorOf(bins.im[k], X.im[k]).value}) {
      e.largest = std::max(e.largest, std::fabs(error));
      e.squares += error * error;
    }
  return e;
}

// The errors of every part, the largest (the first on a tie), the sums.
void Compare(BoardCheck& c, const ExactSpectrum& X) {
  const BoardAnswer& a = c.answer;
  // Starting from zero means an answer without error leaves max_bin at 0 and max_imaginary false,
  // so those two mean something only when max_error is above zero.
  ExactReal largest;  // zero
  long double squares = 0;
  for (std::size_t k = 0; k < kN; ++k) {
    c.exact.re[k] = X.re[k].value;
    c.exact.im[k] = X.im[k].value;
    const ExactReal er = ErrorOf(a.re[k], X.re[k]), ei = ErrorOf(a.im[k], X.im[k]);
    c.error.re[k] = er.value;
    c.error.im[k] = ei.value;
    // The real part goes first, so on an exact tie within a bin the real part is the one named.
    for (const ExactReal* e : {&er, &ei}) {
      if (!Larger(*e, largest)) continue;
      largest = *e;
      c.max_bin = static_cast<int>(k);
      c.max_imaginary = e == &ei;
    }
    squares += er.value * er.value + ei.value * ei.value;
    // A bin is listed once even if both its parts are out of range, whereas the word lists below
    // take an entry for each part.
    if (!InFieldRange(c.exact.re[k]) || !InFieldRange(c.exact.im[k]))
      c.out_of_range.push_back(static_cast<int>(k));
    if (a.stray_re[k]) c.strays.push_back({static_cast<int>(k), false});
    if (a.stray_im[k]) c.strays.push_back({static_cast<int>(k), true});
    if (a.bad_high_re[k]) c.bad_high.push_back({static_cast<int>(k), false});
    if (a.bad_high_im[k]) c.bad_high.push_back({static_cast<int>(k), true});
  }
  c.max_error = std::fabs(largest.value);
  c.noise = squares;
  c.rms = std::sqrt(squares / (2 * kN));
}

// The bound of the default rule.
std::int32_t DefaultTolerance(long double reference_error) {
  // Rounding up keeps the bound at or above the reference's own error: 70.3 gives 71, while 63.2
  // gives 64 and leaves the default standing.
  const long double raised = std::ceil(reference_error);
  return raised > kDefaultCheckTolerance ? static_cast<std::int32_t>(raised)
                                         : kDefaultCheckTolerance;
}

// The first bin whose value is not the reference's, or -1.
int FirstDifferentBin(const BoardAnswer& a, const FixedBins& reference) {
  for (std::size_t k = 0; k < kN; ++k)
    if (a.re[k] != reference.re[k] || a.im[k] != reference.im[k]) return static_cast<int>(k);
  return -1;
}

// The verdict: by the tolerance, or by the values of the reference; a bin
// out of range, and high bits that are no sign extension, fail either way.
void Judge(BoardCheck& c, const FixedBins& reference) {
  // Outside bit-exact judging different_bin stays -1, so it cannot be read as agreement with the
  // reference.
  if (c.judged_bit_exact) c.different_bin = FirstDifferentBin(c.answer, reference);
  const bool off = c.judged_bit_exact ? c.different_bin >= 0 : c.over_tolerance;
  c.pass = !off && c.out_of_range.empty() && c.bad_high.empty();
  if (c.pass) return;
  // When several causes apply, the bin named follows a fixed order: wrong values, then range, then
  // high bits. Under a tolerance it is the bin of the largest error, not the first one over the
  // bound.
  if (off)
    c.failed_bin = c.judged_bit_exact ? c.different_bin : c.max_bin;
  else if (!c.out_of_range.empty())
    c.failed_bin = c.out_of_range.front();
  else
    c.failed_bin = c.bad_high.front().bin;
}

}  // namespace

BoardCheck CheckBoardAnswer(std::span<const std::uint8_t> sent,
                            std::span<const std::uint8_t> received,
                            std::optional<std::int32_t> fixed_tolerance) {
  BoardCheck c;
  // Set before either fault can return, so a check that compared nothing still carries its bound
  // and byte count.
  c.tolerance = fixed_tolerance.value_or(kDefaultCheckTolerance);
  c.tolerance_fixed = fixed_tolerance.has_value();
  c.received = received.size();
  const SentFrame frame = ReadSentFrame(sent);
  if (!frame.inputs) {
    c.fault = frame.fault;
    return c;
  }
  const AnswerReading reading = ReadBoardAnswer(received);
  if (!reading.answer) {
    c.fault = reading.fault;
    return c;
  }
  c.checked = true;
  c.answer = *reading.answer;
  const IntInputs in = Integers(*frame.inputs);
  const ExactSpectrum X = ExactDft128(in.re, in.im);
  Compare(c, X);
  // Parseval, exactly: the spectrum holds 128 times the inputs' energy.
  for (std::size_t n = 0; n < kN; ++n)
    c.signal += 128.0L * (static_cast<long double>(in.re[n]) * in.re[n] +
                          static_cast<long double>(in.im[n]) * in.im[n]);
  // Relies on ReadSentFrame having accepted these same bytes, as the result is dereferenced
  // without a test.
  const FrameWords words = *FrameWordsOf(sent);
  const FixedFftRun reference = RunFixedFft(words);
  const Errors reference_errors = ErrorsOf(reference.bins, X);
  c.reference_error = reference_errors.largest;
  c.reference_noise = reference_errors.squares;
  c.reference_wrapped = reference.wrapped;
  // A fixed tolerance wins even on a frame the reference wraps; bit-exactness belongs to the
  // default rule alone.
  c.judged_bit_exact = reference.wrapped && !fixed_tolerance;
  // Must follow reference_error and precede the comparison below. On a wrapped frame the bound
  // stays at 64 and over_tolerance is still worked out, though Judge then ignores it.
  if (!fixed_tolerance && !reference.wrapped) c.tolerance = DefaultTolerance(c.reference_error);
  c.diagnosis = Diagnose(words, *AnswerWordsOf(received));
  // Strictly greater, so an error equal to the bound passes; an answer identical to the reference
  // needs this when its largest error is a whole number.
  c.over_tolerance = c.max_error > static_cast<long double>(c.tolerance);
  Judge(c, reference.bins);
  return c;
}

// The signal > 0 test keeps out an all-zero frame, where a noise of zero would otherwise satisfy
// the last comparison. An impulse of one unit has a signal of 128, so a reference noise of 128 or
// more puts it below the resolution.
bool BelowResolution(const BoardCheck& c) {
  return c.checked && !c.reference_wrapped && c.out_of_range.empty() && c.signal > 0 &&
         c.reference_noise >= c.signal;
}

// The pass is required because on a failed check the noise may be the board's own.
bool SqnrSaysNothing(const BoardCheck& c) {
  return BelowResolution(c) && c.pass && c.noise > c.signal;
}

}  // namespace brunsvoll
