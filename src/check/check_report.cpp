/*
 * Turns the figures of a finished BoardCheck into words: a listing for the log, one-line summaries
 * and notes on what went wrong. The verdict, the errors and the diagnosis are read from the check
 * as they stand. The status line and the verdict both build on CheckSummaryText, and the listing
 * puts much the same figures on lines of their own through shared helpers, so a change of wording
 * in a helper shows in several outputs. When `checked` is false the listing is empty, while the
 * status and the verdict give the fault's text instead.
 */
#include "check/check_report.h"

#include <algorithm>
#include <cmath>

#include "core/numtext.h"

namespace brunsvoll {
namespace {

namespace bf = board_frame;

// Right-aligns by padding on the left. Text as wide as the column or wider comes back uncut, which
// also keeps the unsigned `width - text.size()` from wrapping round.
std::string Column(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Count(std::size_t n) { return IntToStr(static_cast<std::int64_t>(n)); }

std::string Plural(std::size_t n, const char* one, const char* many) {
  return Count(n) + " " + (n == 1 ? one : many);
}

// "5 re", "9 im".
std::string StrayText(const StrayWord& stray) {
  return IntToStr(stray.bin) + (stray.imaginary ? " im" : " re");
}

template <class Item, class Text>
std::string Joined(const std::vector<Item>& items, Text text) {
  std::string joined;
  for (const Item& item : items) joined += (joined.empty() ? "" : ", ") + text(item);
  return joined;
}

std::string SqnrText(const BoardCheck& c) {
  // The zero cases go first, so that the division and the logarithm below see two nonzero numbers.
  if (c.noise == 0) return c.signal == 0 ? "SQNR undefined (no signal, no error)" : "SQNR inf dB";
  if (c.signal == 0) return "SQNR -inf dB";
  return "SQNR " + FixedText(10.0L * std::log10(c.signal / c.noise), 1) + " dB";
}

// 10 log10(signal / noise) with one decimal.
std::string Decibels(long double signal, long double noise) {
  return FixedText(10.0L * std::log10(signal / noise), 1) + " dB";
}

// The largest |X| of any part of the exact transform.
long double LargestExact(const BoardCheck& c) {
  long double largest = 0;
  for (std::size_t k = 0; k < kFftSize; ++k)
    largest = std::max({largest, std::fabs(c.exact.re[k]), std::fabs(c.exact.im[k])});
  return largest;
}

// "72 words and 2 bytes": what the bytes after the header make.
std::string HeldText(std::size_t bytes) {
  // The subtraction is unsigned, so `bytes` must be at least the header's 9. With 299 bytes, 290
  // remain: 72 words of 4 bytes and 2 bytes over.
  const std::size_t held = (bytes - bf::kHeaderBytes) / bf::kWordBytes;
  const std::size_t rest = (bytes - bf::kHeaderBytes) % bf::kWordBytes;
  return Plural(held, "word", "words") + (rest ? " and " + Plural(rest, "byte", "bytes") : "");
}

// What the words whose high bits are no sign extension have.
constexpr char kBadHighBits[] = "bits 31..18 neither zero nor copies of bit 17";

// Why a frame the reference wraps is judged as it is.
constexpr char kBitExactRule[] =
    "the frame overflows 18 bits inside the fixed-point transform: judged by bit-exactness with "
    "the reference";

// What the verdict was judged by, after the largest error: " (tolerance 64)",
// " over the tolerance 64", or the bit-exactness rule.
std::string JudgedByText(const BoardCheck& c) {
  const std::string rule = std::string(" (") + kBitExactRule + ")";
  // A negative `different_bin` means that no bin differs from the reference; then the rule stands
  // alone, without a bin.
  if (c.judged_bit_exact)
    return c.different_bin < 0 ? rule
                               : ", not bit-exact at bin " + IntToStr(c.different_bin) + rule;
  const std::string tolerance = IntToStr(c.tolerance);
  return c.over_tolerance ? " over the tolerance " + tolerance : " (tolerance " + tolerance + ")";
}

// One row of the listing. The widths 3, 10, 10, 14, 14, 12, 12 must stay equal to those of the
// column head in CheckListing; the remarks after them have no column and appear just for the bins
// they concern.
std::string BinLine(const BoardCheck& c, std::size_t k) {
  const BoardAnswer& a = c.answer;
  std::string line =
      Column(Count(k), 3) + Column(IntToStr(a.re[k]), 10) + Column(IntToStr(a.im[k]), 10) +
      Column(FixedText(c.exact.re[k], 2), 14) + Column(FixedText(c.exact.im[k], 2), 14) +
      Column(FixedText(c.error.re[k], 2), 12) + Column(FixedText(c.error.im[k], 2), 12);
  // The range test is on the exact transform, not on the board's words: it marks a bin whose true
  // value does not fit the field, whatever the board sent.
  if (!InFieldRange(c.exact.re[k]) || !InFieldRange(c.exact.im[k])) line += "  out of range";
  if (a.stray_re[k] || a.stray_im[k])
    line += std::string("  stray high bits") + (a.stray_re[k] ? " re" : "") +
            (a.stray_im[k] ? " im" : "");
  if (a.bad_high_re[k] || a.bad_high_im[k])
    line += std::string("  not sign-extended") + (a.bad_high_re[k] ? " re" : "") +
            (a.bad_high_im[k] ? " im" : "");
  return line;
}

}  // namespace

// Each problem reads the field of the fault that belongs to it: `first_byte`, `count` or `bytes`.
// The switch has no default; the return after it covers a value that is none of the enumerators.
std::string CheckFaultText(const CheckFault& f) {
  switch (f.problem) {
    case CheckProblem::kNone:
      return "";
    case CheckProblem::kNothingSent:
      return "no frame has been sent";
    case CheckProblem::kStartByte:
      return "the first byte sent is " + IntToHex(f.first_byte, 2) + ", not 33";
    case CheckProblem::kHeaderCutShort:
      return "the frame sent holds " + Plural(f.bytes, "byte", "bytes") +
             ", fewer than its 9-byte header";
    case CheckProblem::kWordsHeld:
      return "the frame sent holds " + HeldText(f.bytes) + "; 128 needed";
    case CheckProblem::kCountAnnounced:
      return "the frame sent announces " + IntToStr(f.count) + " words; 128 needed";
    case CheckProblem::kBytesAfterFrame:
      // Unsigned again: this problem supposes more bytes than one frame. With 523 sent, the text
      // begins "2 bytes were".
      return Plural(f.bytes - kFrameBytes, "byte was", "bytes were") +
             " sent after the frame; one frame of 521 bytes needed";
    case CheckProblem::kAnswerCutShort:
      return "the answer holds " + Plural(f.bytes, "byte", "bytes") + "; 1024 needed";
  }
  return "";
}

std::vector<std::string> CheckListing(const BoardCheck& c) {
  std::vector<std::string> out;
  if (!c.checked) return out;
  // Two head lines, a line a bin, and the seven lines that are always written. The four
  // conditional ones (the SQNR note, bad high bits, surplus bytes, the fault) may go beyond this,
  // which costs at most a reallocation.
  out.reserve(2 + kFftSize + 7);
  out.push_back("Board answer against the exact transform of the frame sent");
  out.push_back(Column("k", 3) + Column("board re", 10) + Column("board im", 10) +
                Column("exact re", 14) + Column("exact im", 14) + Column("error re", 12) +
                Column("error im", 12));
  for (std::size_t k = 0; k < kFftSize; ++k) out.push_back(BinLine(c, k));
  out.push_back("max |error| " + FixedText(c.max_error, 2) + " at bin " + IntToStr(c.max_bin) +
                (c.max_imaginary ? ", imaginary part" : ", real part"));
  out.push_back("RMS error " + FixedText(c.rms, 2) + " over the 256 parts");
  out.push_back(SqnrText(c));
  // The note belongs directly under the SQNR line it explains, and is left out when empty so that
  // the log gets no blank line.
  if (const std::string note = SqnrNoteText(c); !note.empty()) out.push_back(note);
  out.push_back("bins out of range: " + Count(c.out_of_range.size()) +
                (c.out_of_range.empty() ? "" : " (" + Joined(c.out_of_range, [](int k) {
                                                 return IntToStr(k);
                                               }) + ")"));
  out.push_back("words with stray high bits: " + Count(c.strays.size()) +
                (c.strays.empty() ? "" : " (bin " + Joined(c.strays, StrayText) + ")"));
  if (!c.bad_high.empty())
    out.push_back(std::string("words with ") + kBadHighBits + ": " + Count(c.bad_high.size()) +
                  " (bin " + Joined(c.bad_high, StrayText) + ")");
  if (c.received > kAnswerBytes)
    out.push_back("received since the frame: " + Count(c.received) +
                  " bytes; the first 1024 checked");
  // The verdict names the rule it was judged by: bit-exactness, or the tolerance in units.
  // `failed_bin` is read for a failure alone.
  out.push_back(
      (c.judged_bit_exact ? std::string(kBitExactRule) : "tolerance " + IntToStr(c.tolerance)) +
      ": " + (c.pass ? "PASS" : "FAIL at bin " + IntToStr(c.failed_bin)));
  out.push_back(CheckExactText(c));
  // A pass within the tolerance need not be bit-exact, so the fault line depends on the diagnosis
  // and not on `pass`.
  if (!c.diagnosis.bit_exact) out.push_back(FaultText(c.diagnosis));
  return out;
}

// Does not look at `checked`; CheckStatusText and CheckVerdictText return before calling it when
// nothing was compared. The optional pieces at the front end in ", " because the largest error
// always follows them, while the later pieces bring their own comma in front.
std::string CheckSummaryText(const BoardCheck& c) {
  std::string s;
  if (!c.out_of_range.empty())
    s = Plural(c.out_of_range.size(), "bin", "bins") + " out of range (the first at bin " +
        IntToStr(c.out_of_range.front()) + "), ";
  if (!c.bad_high.empty()) s += BadHighBitsText(c) + ", ";
  s += "max error " + FixedText(c.max_error, 2) + " at bin " + IntToStr(c.max_bin);
  s += JudgedByText(c);
  s += ", RMS " + FixedText(c.rms, 2) + ", " + SqnrText(c);
  if (!c.strays.empty())
    s += ", " + Plural(c.strays.size(), "word", "words") + " with stray high bits";
  return s;
}

std::string SqnrNoteText(const BoardCheck& c) {
  // `noise <= signal` is a ratio of 1 or more, that is 0 dB or more, and also takes in an infinite
  // SQNR. A zero signal has no finite figure to explain.
  if (!c.checked || c.signal == 0 || c.noise <= c.signal) return "";
  const std::string below = "SQNR below 0 dB: ";
  if (SqnrSaysNothing(c))
    return below + "the exact transform of this frame (at most " + FixedText(LargestExact(c), 2) +
           " in any part) is below the resolution of the fixed-point transform, whose reference "
           "FFT reaches " +
           Decibels(c.signal, c.reference_noise) + " here; the figure says nothing of the board";
  std::string note = below + "the errors outweigh the signal";
  // The reference's own figure is a fair yardstick only where the reference did not wrap and the
  // exact bins fit their field. Zero reference noise gets words of its own, since Decibels would
  // divide by it.
  if (!c.reference_wrapped && c.out_of_range.empty())
    note += c.reference_noise == 0 ? std::string("; the reference FFT is exact on this frame")
                                   : "; the reference FFT reaches " +
                                         Decibels(c.signal, c.reference_noise) + " on this frame";
  return note;
}

std::string BadHighBitsText(const BoardCheck& c) {
  if (c.bad_high.empty()) return "";
  const StrayWord& first = c.bad_high.front();
  const std::size_t k = static_cast<std::size_t>(first.bin);
  // The word is taken as received, all 32 bits, because the decoded value would hide the very bits
  // complained of. In FFFC0000 bits 31..18 are ones while bit 17 is 0, so they are neither zero
  // nor copies of it.
  const std::uint32_t word = first.imaginary ? c.answer.word_im[k] : c.answer.word_re[k];
  return Plural(c.bad_high.size(), "word", "words") + " with " + kBadHighBits +
         " (the first at bin " + StrayText(first) + ": " +
         IntToHex(static_cast<std::int32_t>(word), 8) + ")";
}

std::string CheckExactText(const BoardCheck& check) {
  return "bit-exact with the fixed-point reference: " + BitExactText(check.diagnosis);
}

std::string CheckStatusText(const BoardCheck& check) {
  // Must come first: without a comparison the fault is what there is to report, not the figures.
  if (!check.checked) return "Board answer not checked: " + CheckFaultText(check.fault);
  std::string s = std::string("Board answer ") + (check.pass ? "PASS: " : "FAIL: ") +
                  CheckSummaryText(check) + "; " + CheckExactText(check);
  if (!check.diagnosis.bit_exact) s += "; " + FaultText(check.diagnosis);
  return s;
}

// Shorter than the status line: it leaves out the comparison with the fixed-point reference, which
// CheckFaultLine gives separately.
std::string CheckVerdictText(const BoardCheck& check) {
  if (!check.checked) return "FAIL " + CheckFaultText(check.fault);
  return std::string(check.pass ? "PASS " : "FAIL ") + CheckSummaryText(check);
}

std::string CheckFaultLine(const BoardCheck& check) {
  const Diagnosis& d = check.diagnosis;
  if (d.bit_exact) return "none";
  // FaultNames is empty when no fault matches, so "unknown" takes its place; FaultText then names
  // the closest fault, if there is one.
  return (d.matches.empty() ? std::string("unknown") : FaultNames(d)) + ": " + FaultText(d);
}

std::string ToleranceSetText(std::int32_t tolerance) {
  return "Check tolerance " + IntToStr(tolerance) + " units";
}

}  // namespace brunsvoll
