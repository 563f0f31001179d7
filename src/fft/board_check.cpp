/*
 * Judges a received answer by decoding the transmitted frame, computing its exact 128-point
 * transform in long double and comparing the two part by part. The frame is read before the
 * answer, and the first of them that cannot be read ends the check with its problem text. The
 * summary and the listing are built from the figures the comparison loop leaves behind, so they
 * have to come after it. Two further functions keep the byte buffers and their lengths: a
 * transmission resets the answer length, and receptions append from there.
 */
#include "fft/board_check.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/numtext.h"
#include "fft/twiddles.h"

namespace brunsvoll {
namespace {

constexpr std::size_t kN = kFftSize;

// The caller must make sure that at + 3 lies inside the span. Each byte is widened to 32 unsigned
// bits before its shift, so a top byte of 80 hex or more cannot run into the sign bit of an int.
std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

// e^(-2 pi i m / 128) = c - i s for m = 0..127: the first quadrant from
// long-double cos and sin, the other three by exact quarter-turn symmetry.
struct ExactTwiddle {
  long double c;
  long double s;
};

// The table is built on the first call and shared by later ones.
const std::array<ExactTwiddle, kN>& ExactTwiddles() {
  static const std::array<ExactTwiddle, kN> table = [] {
    std::array<ExactTwiddle, kN> t{};
    for (std::size_t m = 0; m < kN; ++m) {
      // m % 32 keeps the angle below a quarter turn, and m / 32 counts the quarter turns to add.
      // For m = 32 the angle is 0, so cos is 1 and sin is 0, and case 1 stores c = 0 and s = 1
      // with no rounding residue.
      const long double angle = 2.0L * kPi * static_cast<long double>(m % 32) / 128.0L;
      const long double c = cos(angle), s = sin(angle);
      switch (m / 32) {
        case 0:
          t[m] = {c, s};
          break;
        case 1:
          t[m] = {-s, c};
          break;
        case 2:
          t[m] = {-c, -s};
          break;
        default:
          t[m] = {s, -c};
          break;
      }
    }
    return t;
  }();
  return table;
}

// Pads on the left. A text already as wide as the column is kept whole, so a long number shifts
// its row instead of losing digits.
std::string Column(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return IntToStr(static_cast<std::int64_t>(n)) + " " + (n == 1 ? one : many);
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

std::string SqnrText(const BoardCheck& c) {
  // The zero cases are settled before the division and the logarithm. Both sums already hold
  // squares, so the factor is 10 and not 20: a ratio of 1000 is 30 dB.
  if (c.noise == 0) return c.signal == 0 ? "SQNR undefined (no signal, no error)" : "SQNR inf dB";
  if (c.signal == 0) return "SQNR -inf dB";
  return "SQNR " + FixedText(10.0L * std::log10(c.signal / c.noise), 1) + " dB";
}

// The exact value is tested unrounded, so 131071.2 already counts as out of range.
bool InRange(long double v) { return v >= kField18Min && v <= kField18Max; }

void Summarise(BoardCheck& c) {
  const std::string tolerance = IntToStr(c.tolerance);
  const std::string max =
      "max error " + FixedText(c.max_error, 2) + " at bin " + IntToStr(c.max_bin);
  // A failed check need not be over the tolerance, because an out-of-range bin fails it alone. The
  // summary then leads with those bins and still gives the tolerance in brackets.
  const bool over = c.max_error > static_cast<long double>(c.tolerance);
  std::string s;
  if (!c.out_of_range.empty())
    s = Plural(c.out_of_range.size(), "bin", "bins") + " out of range (the first at bin " +
        IntToStr(c.out_of_range.front()) + "), ";
  s += max + (over ? " over the tolerance " + tolerance : " (tolerance " + tolerance + ")");
  s += ", RMS " + FixedText(c.rms, 2) + ", " + SqnrText(c);
  if (!c.strays.empty())
    s += ", " + Plural(c.strays.size(), "word", "words") + " with stray high bits";
  c.summary = s;
}

// Besides the figures, this needs c.pass to be set already, since the closing line prints the
// verdict.
void List(BoardCheck& c, const BoardAnswer& a) {
  std::vector<std::string>& out = c.lines;
  out.push_back("Board answer against the exact transform of the frame sent");
  out.push_back(Column("k", 3) + Column("board re", 10) + Column("board im", 10) +
                Column("exact re", 14) + Column("exact im", 14) + Column("error re", 12) +
                Column("error im", 12));
  for (std::size_t k = 0; k < kN; ++k) {
    std::string line =
        Column(IntToStr(static_cast<std::int64_t>(k)), 3) + Column(IntToStr(a.re[k]), 10) +
        Column(IntToStr(a.im[k]), 10) + Column(FixedText(c.exact.re[k], 2), 14) +
        Column(FixedText(c.exact.im[k], 2), 14) + Column(FixedText(c.error.re[k], 2), 12) +
        Column(FixedText(c.error.im[k], 2), 12);
    if (!InRange(c.exact.re[k]) || !InRange(c.exact.im[k])) line += "  out of range";
    if (a.stray_re[k] || a.stray_im[k])
      line += std::string("  stray high bits") + (a.stray_re[k] ? " re" : "") +
              (a.stray_im[k] ? " im" : "");
    out.push_back(line);
  }
  out.push_back("max |error| " + FixedText(c.max_error, 2) + " at bin " + IntToStr(c.max_bin) +
                (c.max_imaginary ? ", imaginary part" : ", real part"));
  out.push_back("RMS error " + FixedText(c.rms, 2) + " over the 256 parts");
  out.push_back(SqnrText(c));
  std::vector<std::string> bins;
  for (int k : c.out_of_range) bins.push_back(IntToStr(k));
  out.push_back("bins out of range: " + IntToStr(static_cast<std::int64_t>(bins.size())) +
                (bins.empty() ? "" : " (" + Joined(bins) + ")"));
  out.push_back(
      "words with stray high bits: " + IntToStr(static_cast<std::int64_t>(c.strays.size())) +
      (c.strays.empty() ? "" : " (bin " + Joined(c.strays) + ")"));
  if (c.received > kAnswerBytes)
    out.push_back("received since the frame: " + IntToStr(static_cast<std::int64_t>(c.received)) +
                  " bytes; the first 1024 checked");
  std::string verdict = "tolerance " + IntToStr(c.tolerance) + ": " + (c.pass ? "PASS" : "FAIL");
  // When the largest error is within the tolerance, a failure can only come from an out-of-range
  // bin, so the list is not empty and front() is valid. Bins are appended in rising order, which
  // makes front() the lowest.
  if (!c.pass)
    verdict += " at bin " + IntToStr(c.max_error > static_cast<long double>(c.tolerance)
                                         ? c.max_bin
                                         : c.out_of_range.front());
  out.push_back(verdict);
}

}  // namespace

Complex128 ExactDft128(const Complex128& x) {
  const auto& w = ExactTwiddles();
  Complex128 X;
  for (std::size_t k = 0; k < kN; ++k) {
    long double re = 0, im = 0;
    for (std::size_t n = 0; n < kN; ++n) {
      // Twiddles repeat after a full turn, so n * k is reduced modulo 128: n = 100 and k = 3 give
      // 300, which uses entry 44. The sums below are the product (x.re + i x.im)(c - i s) split
      // into its parts.
      const ExactTwiddle& t = w[(n * k) % kN];
      re += x.re[n] * t.c + x.im[n] * t.s;
      im += x.im[n] * t.c - x.re[n] * t.s;
    }
    X.re[k] = re;
    X.im[k] = im;
  }
  return X;
}

// The tests build on one another: subtracting 9 from the size needs the whole header, and the
// final loop needs exactly 521 bytes. The first test that fails supplies the problem, and inputs
// stays empty.
SentFrame ReadSentFrame(std::span<const std::uint8_t> sent) {
  SentFrame f;
  if (sent.empty()) {
    f.problem = "no frame has been sent";
    return f;
  }
  if (sent[0] != 0x33) {
    f.problem = "the first byte sent is " + IntToHex(sent[0], 2) + ", not 33";
    return f;
  }
  if (sent.size() < 9) {
    f.problem = "the frame sent holds " + Plural(sent.size(), "byte", "bytes") +
                ", fewer than its 9-byte header";
    return f;
  }
  // Offset 5 skips the start byte and the four address bytes. held and rest measure what really
  // follows the header: a frame of 14 bytes holds one word and one byte.
  const std::uint32_t count = BigEndian32(sent, 5);
  const std::size_t held = (sent.size() - 9) / 4;
  const std::size_t rest = (sent.size() - 9) % 4;
  const std::string held_text =
      Plural(held, "word", "words") + (rest ? " and " + Plural(rest, "byte", "bytes") : "");
  if (count != kN) {
    // A frame that agrees with its own count is merely the wrong length, so the words it holds are
    // named. If count and contents disagree, the announced count is named instead.
    f.problem = held == count && rest == 0
                    ? "the frame sent holds " + held_text + "; 128 needed"
                    : "the frame sent announces " + IntToStr(count) + " words; 128 needed";
    return f;
  }
  if (sent.size() < kFrameBytes) {
    f.problem = "the frame sent holds " + held_text + "; 128 needed";
    return f;
  }
  if (sent.size() > kFrameBytes) {
    f.problem = Plural(sent.size() - kFrameBytes, "byte was", "bytes were") +
                " sent after the frame; one frame of 521 bytes needed";
    return f;
  }
  Complex128 x;
  for (std::size_t n = 0; n < kN; ++n) {
    const std::uint32_t word = BigEndian32(sent, 9 + 4 * n);
    // The 16-bit cast takes the sign from the top bit of each half: the word FFFF0001 gives re = 1
    // and im = -1.
    x.re[n] = static_cast<std::int16_t>(word & 0xFFFFu);
    x.im[n] = static_cast<std::int16_t>(word >> 16);
  }
  f.inputs = x;
  return f;
}

AnswerReading ReadBoardAnswer(std::span<const std::uint8_t> received) {
  AnswerReading r;
  if (received.size() < kAnswerBytes) {
    r.problem = "the answer holds " + Plural(received.size(), "byte", "bytes") + "; 1024 needed";
    return r;
  }
  BoardAnswer a;
  // Sign extension from bit 17: 1FFFF stays 131071, 20000 becomes -131072 and 3FFFF becomes -1.
  // The mask comes first, so stray high bits do not reach the value.
  const auto field = [](std::uint32_t word) {
    const std::int32_t v = static_cast<std::int32_t>(word & 0x3FFFFu);
    return v >= 0x20000 ? v - 0x40000 : v;
  };
  for (std::size_t k = 0; k < kN; ++k) {
    const std::uint32_t re = BigEndian32(received, 8 * k), im = BigEndian32(received, 8 * k + 4);
    a.re[k] = field(re);
    a.im[k] = field(im);
    a.stray_re[k] = (re >> 18) != 0;
    a.stray_im[k] = (im >> 18) != 0;
  }
  r.answer = a;
  return r;
}

BoardCheck CheckBoardAnswer(std::span<const std::uint8_t> sent,
                            std::span<const std::uint8_t> received, std::int32_t tolerance) {
  BoardCheck c;
  // Set ahead of the early returns, so an unchecked result carries the tolerance and the byte
  // count too.
  c.tolerance = tolerance;
  c.received = received.size();
  const SentFrame frame = ReadSentFrame(sent);
  if (!frame.inputs) {
    c.problem = frame.problem;
    return c;
  }
  const AnswerReading reading = ReadBoardAnswer(received);
  if (!reading.answer) {
    c.problem = reading.problem;
    return c;
  }
  const BoardAnswer& a = *reading.answer;
  c.checked = true;
  c.exact = ExactDft128(*frame.inputs);
  long double squares = 0;
  for (std::size_t k = 0; k < kN; ++k) {
    c.error.re[k] = static_cast<long double>(a.re[k]) - c.exact.re[k];
    c.error.im[k] = static_cast<long double>(a.im[k]) - c.exact.im[k];
    const long double er = std::fabs(c.error.re[k]), ei = std::fabs(c.error.im[k]);
    // The strict comparison keeps the earliest bin on a tie, and equal errors within a bin count
    // as the real part. If the whole answer is exact, max_bin stays 0.
    if (er > c.max_error || ei > c.max_error) {
      c.max_error = std::max(er, ei);
      c.max_bin = static_cast<int>(k);
      c.max_imaginary = ei > er;
    }
    squares += c.error.re[k] * c.error.re[k] + c.error.im[k] * c.error.im[k];
    c.signal += c.exact.re[k] * c.exact.re[k] + c.exact.im[k] * c.exact.im[k];
    if (!InRange(c.exact.re[k]) || !InRange(c.exact.im[k]))
      c.out_of_range.push_back(static_cast<int>(k));
    const std::string bin = IntToStr(static_cast<std::int64_t>(k));
    if (a.stray_re[k]) c.strays.push_back(bin + " re");
    if (a.stray_im[k]) c.strays.push_back(bin + " im");
  }
  c.noise = squares;
  // 128 bins of two parts make 256 terms. If every part is off by 3, squares is 2304 and the RMS
  // is 3.
  c.rms = std::sqrt(squares / (2 * kN));
  // An error equal to the tolerance passes. Stray high bits are reported but do not fail the
  // check.
  c.pass = c.max_error <= static_cast<long double>(tolerance) && c.out_of_range.empty();
  Summarise(c);
  List(c, a);
  return c;
}

std::string CheckStatusText(const BoardCheck& check) {
  if (!check.checked) return "Board answer not checked: " + check.problem;
  return std::string("Board answer ") + (check.pass ? "PASS: " : "FAIL: ") + check.summary;
}

std::string CheckVerdictText(const BoardCheck& check) {
  if (!check.checked) return "FAIL " + check.problem;
  return std::string(check.pass ? "PASS " : "FAIL ") + check.summary;
}

std::string ToleranceSetText(std::int32_t tolerance) {
  return "Check tolerance " + IntToStr(tolerance) + " units";
}

void KeepTransmission(std::span<const std::uint8_t> sent,
                      std::array<std::uint8_t, kTxBufSize>& sent_copy, std::int32_t& sent_len,
                      std::int32_t& answer_len) {
  // Bytes that do not fit are dropped, and sent_len counts only those kept. A shorter transmission
  // leaves older bytes behind its end, so readers must go by sent_len.
  const std::size_t n = std::min(sent.size(), sent_copy.size());
  std::copy_n(sent.begin(), n, sent_copy.begin());
  sent_len = static_cast<std::int32_t>(n);
  answer_len = 0;
}

void KeepReception(std::span<const std::uint8_t> bytes,
                   std::array<std::uint8_t, kAnswerBufSize>& answer_buf, std::int32_t& answer_len) {
  // The clamp brings a negative or oversized length back into the buffer, so the subtraction below
  // cannot wrap. Once the buffer is full, n is 0 and further bytes are dropped.
  const std::size_t have = static_cast<std::size_t>(
      std::clamp<std::int32_t>(answer_len, 0, static_cast<std::int32_t>(answer_buf.size())));
  const std::size_t n = std::min(bytes.size(), answer_buf.size() - have);
  std::copy_n(bytes.begin(), n, answer_buf.begin() + static_cast<std::ptrdiff_t>(have));
  answer_len = static_cast<std::int32_t>(have + n);
}

std::string FixedText(long double value, int decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // In the C locale, whatever locale the process runs in; the separator of
  // the number texts goes in afterwards.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char buf[80];
  // uselocale affects the calling thread only, and the previous locale is put back as soon as the
  // number is formatted.
  const locale_t previous = uselocale(c_locale);
  std::snprintf(buf, sizeof buf, "%.*Lf", decimals, value);
  uselocale(previous);
  std::string text = buf;
  // With two decimals, -0.001 prints as -0.00; a text of nothing but minus, zeros and point loses
  // its sign. This has to precede the separator change, because the search expects a point.
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  const auto point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, DecimalSeparator());
  return text;
}

}  // namespace brunsvoll
