#include "check/board_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "check/check_report.h"
#include "check/fixed_fft.h"
#include "check_bytes.h"
#include "core/numtext.h"
#include "fft/twiddles.h"
#include "tools/board/fault_play.h"

namespace brunsvoll {
namespace {

// The transform as a direct sum in another form: complex arithmetic with
// the unreduced angle -2 pi n k / 128 of each term.
Complex128 DirectSum(const Complex128& x) {
  Complex128 X;
  for (int k = 0; k < 128; ++k) {
    std::complex<long double> sum = 0;
    for (int n = 0; n < 128; ++n)
      sum += std::complex<long double>(x.re[n], x.im[n]) *
             std::polar(1.0L, -2.0L * kPi * static_cast<long double>(n * k) / 128.0L);
    X.re[k] = sum.real();
    X.im[k] = sum.imag();
  }
  return X;
}

TEST(ExactDft, AnImpulseAtTheStartGivesItsValueInEveryBin) {
  const struct {
    const char* name;
    long double re, im;
  } cases[] = {{"unit", 1, 0}, {"mixed", -512, 300}, {"extremes", 32767, -32768}};
  for (const auto& c : cases) {
    Complex128 x;
    x.re[0] = c.re;
    x.im[0] = c.im;
    const Complex128 X = ExactDft128(x);
    for (int k = 0; k < 128; ++k) {
      EXPECT_EQ(X.re[k], c.re) << c.name << " bin " << k;
      EXPECT_EQ(X.im[k], c.im) << c.name << " bin " << k;
    }
  }
}

TEST(ExactDft, AShiftedImpulseTurnsByItsPositionInEveryBin) {
  // x[m] = 1 gives X[k] = e^(-2 pi i m k / 128): magnitude 1 everywhere,
  // and bin 32 of m = 1 is -i exactly (a quarter turn).
  Complex128 x;
  x.re[1] = 1;
  const Complex128 X = ExactDft128(x);
  for (int k = 0; k < 128; ++k)
    EXPECT_NEAR(std::hypot(X.re[k], X.im[k]), 1.0L, 1e-18L) << "bin " << k;
  EXPECT_EQ(X.re[32], 0.0L);
  EXPECT_EQ(X.im[32], -1.0L);
  EXPECT_EQ(X.re[64], -1.0L);
  EXPECT_EQ(X.im[64], 0.0L);
}

TEST(ExactDft, AConstantGivesEverythingInBinZero) {
  const struct {
    const char* name;
    long double re, im;
  } cases[] = {{"real", 512, 0}, {"complex", -1000, 2941}, {"full scale", 32767, 32767}};
  for (const auto& c : cases) {
    Complex128 x;
    x.re.fill(c.re);
    x.im.fill(c.im);
    const Complex128 X = ExactDft128(x);
    EXPECT_EQ(X.re[0], 128 * c.re) << c.name;
    EXPECT_EQ(X.im[0], 128 * c.im) << c.name;
    for (int k = 1; k < 128; ++k)
      EXPECT_LT(std::hypot(X.re[k], X.im[k]), 1e-9L) << c.name << " bin " << k;
  }
}

TEST(ExactDft, OneComplexExponentialGivesEverythingInItsBin) {
  const struct {
    const char* name;
    int m;
    long double amplitude, phase;
  } cases[] = {{"fundamental", 1, 512, 0},
               {"high harmonic", 50, 512, 0.3L},
               {"Nyquist", 64, 1000, 0},
               {"negative frequency", 127, 777, -2.0L},
               {"bin 0 turned", 0, 2, 1.0L}};
  for (const auto& c : cases) {
    Complex128 x;
    for (int n = 0; n < 128; ++n) {
      const long double angle = 2.0L * kPi * static_cast<long double>(c.m * n) / 128.0L + c.phase;
      x.re[n] = c.amplitude * cos(angle);
      x.im[n] = c.amplitude * sin(angle);
    }
    const Complex128 X = ExactDft128(x);
    for (int k = 0; k < 128; ++k) {
      const long double want_re = k == c.m ? 128 * c.amplitude * cos(c.phase) : 0;
      const long double want_im = k == c.m ? 128 * c.amplitude * sin(c.phase) : 0;
      EXPECT_NEAR(X.re[k], want_re, 1e-9L) << c.name << " bin " << k;
      EXPECT_NEAR(X.im[k], want_im, 1e-9L) << c.name << " bin " << k;
    }
  }
}

TEST(ExactDft, RandomInputAgreesWithADirectSumOfComplexTerms) {
  std::mt19937 random(20240512);
  std::uniform_int_distribution<int> value(-32768, 32767);
  for (int pass = 0; pass < 4; ++pass) {
    Complex128 x;
    long double energy = 0;
    for (int n = 0; n < 128; ++n) {
      x.re[n] = value(random);
      x.im[n] = value(random);
      energy += x.re[n] * x.re[n] + x.im[n] * x.im[n];
    }
    const Complex128 X = ExactDft128(x);
    const Complex128 reference = DirectSum(x);
    long double spectrum = 0;
    for (int k = 0; k < 128; ++k) {
      EXPECT_NEAR(X.re[k], reference.re[k], 1e-9L) << "pass " << pass << " bin " << k;
      EXPECT_NEAR(X.im[k], reference.im[k], 1e-9L) << "pass " << pass << " bin " << k;
      spectrum += X.re[k] * X.re[k] + X.im[k] * X.im[k];
    }
    // Parseval: the spectrum holds 128 times the signal's energy.
    EXPECT_NEAR(spectrum / (128 * energy), 1.0L, 1e-15L) << "pass " << pass;
  }
}

TEST(BoardCheck, TheFrameSentMustBeOneFrameOf128Words) {
  Bytes long_frame = Frame(Impulse(1, 0));
  long_frame.insert(long_frame.end(), 9, 0x33);
  Bytes one_more = Frame(Impulse(1, 0));
  one_more.push_back(0);
  Bytes short_frame = Frame(Impulse(1, 0));
  short_frame.resize(9 + 72 * 4 + 2);
  const struct {
    const char* name;
    Bytes sent;
    std::string problem;
  } cases[] = {
      {"nothing sent", {}, "no frame has been sent"},
      {"another first byte", {0x3A, 0, 0, 0x80, 0}, "the first byte sent is 3A, not 33"},
      {"a header cut short",
       {0x33, 0, 0, 0x80, 0},
       "the frame sent holds 5 bytes, fewer than its 9-byte header"},
      {"64 words", Frame(std::vector<std::pair<int, int>>(64, {1, 1}), 64),
       "the frame sent holds 64 words; 128 needed"},
      {"a frame cut short", short_frame, "the frame sent holds 72 words and 2 bytes; 128 needed"},
      {"128 words announced as 64", Frame(Impulse(1, 0), 64),
       "the frame sent announces 64 words; 128 needed"},
      {"more after the frame", long_frame,
       "9 bytes were sent after the frame; one frame of 521 bytes needed"},
      {"one byte after the frame", one_more,
       "1 byte was sent after the frame; one frame of 521 bytes needed"},
  };
  for (const auto& c : cases) {
    const SentFrame f = ReadSentFrame(c.sent);
    EXPECT_FALSE(f.inputs) << c.name;
    EXPECT_EQ(CheckFaultText(f.fault), c.problem) << c.name;
    const BoardCheck check = CheckBoardAnswer(c.sent, Answer(Impulse(1, 0)), 64);
    EXPECT_FALSE(check.checked) << c.name;
    EXPECT_TRUE(CheckListing(check).empty()) << c.name << ": nothing is listed";
    EXPECT_EQ(CheckStatusText(check), "Board answer not checked: " + c.problem) << c.name;
    EXPECT_EQ(CheckVerdictText(check), "FAIL " + c.problem) << c.name;
  }
}

TEST(BoardCheck, TheWordsOfTheFrameAreSixteenBitHalves) {
  auto samples = Impulse(32767, -32768);
  samples[1] = {-1, 1};
  samples[2] = {-32768, 32767};
  const SentFrame f = ReadSentFrame(Frame(samples));
  ASSERT_TRUE(f.inputs);
  EXPECT_EQ(f.inputs->re[0], 32767);
  EXPECT_EQ(f.inputs->im[0], -32768);
  EXPECT_EQ(f.inputs->re[1], -1);
  EXPECT_EQ(f.inputs->im[1], 1);
  EXPECT_EQ(f.inputs->re[2], -32768);
  EXPECT_EQ(f.inputs->im[2], 32767);
  EXPECT_EQ(f.inputs->re[3], 0);
}

TEST(BoardCheck, TheAnswerIsItsFirst1024BytesOf18BitFields) {
  for (const std::size_t n : {0, 1, 1000, 1023}) {
    const AnswerReading r = ReadBoardAnswer(Bytes(n, 0));
    EXPECT_FALSE(r.answer) << n;
    EXPECT_EQ(CheckFaultText(r.fault), "the answer holds " + std::to_string(n) +
                                           (n == 1 ? " byte" : " bytes") + "; 1024 needed");
  }
  Bytes bytes;
  for (const std::uint32_t word :
       {0x0001FFFFu, 0x00020000u, 0x0003FFFFu, 0xFFFC0005u, 0x00040000u, 0x00000000u})
    PutWord(bytes, word);
  bytes.resize(1024 + 100, 0xEE);  // bytes after the answer are not read
  const AnswerReading r = ReadBoardAnswer(bytes);
  ASSERT_TRUE(r.answer);
  const BoardAnswer& a = *r.answer;
  EXPECT_EQ(a.re[0], 131071);
  EXPECT_EQ(a.im[0], -131072);
  EXPECT_EQ(a.re[1], -1);
  EXPECT_EQ(a.im[1], 5) << "the value is read from bits 17..0";
  EXPECT_EQ(a.re[2], 0);
  EXPECT_FALSE(a.stray_re[0] || a.stray_im[0] || a.stray_re[1]);
  EXPECT_TRUE(a.stray_im[1]);
  EXPECT_TRUE(a.stray_re[2]);
  EXPECT_FALSE(a.stray_im[2]);
}

TEST(BoardCheck, ErrorsSummaryAndVerdictOfAnImpulse) {
  // The exact transform of the impulse (1000, -300) is (1000, -300) in every
  // bin; the answer is off by +40 in bin 7's real part and by -64 in bin 9's
  // imaginary part.
  auto bins = std::vector<std::pair<int, int>>(128, {1000, -300});
  bins[7].first += 40;
  bins[9].second -= 64;
  const Bytes sent = Frame(Impulse(1000, -300)), answer = Answer(bins);

  const BoardCheck pass = CheckBoardAnswer(sent, answer, 64);
  const std::vector<std::string> pass_lines = CheckListing(pass);
  ASSERT_TRUE(pass.checked);
  EXPECT_TRUE(pass.pass) << "64 is within the tolerance 64";
  EXPECT_EQ(pass.max_error, 64);
  EXPECT_EQ(pass.max_bin, 9);
  EXPECT_TRUE(pass.max_imaginary);
  EXPECT_EQ(pass.error.re[7], 40);
  EXPECT_EQ(pass.error.im[9], -64);
  // RMS sqrt((40^2 + 64^2) / 256) = 4.717; SQNR 10 log10(128 (1000^2 + 300^2) / 5696) = 43.89.
  EXPECT_EQ(CheckStatusText(pass).substr(0, 82),
            "Board answer PASS: max error 64.00 at bin 9 (tolerance 64), RMS 4.72, SQNR 43.9 dB");
  EXPECT_EQ(CheckVerdictText(pass),
            "PASS max error 64.00 at bin 9 (tolerance 64), RMS 4.72, SQNR 43.9 dB");
  // The summary's six lines, then the two of the diagnosis.
  ASSERT_EQ(pass_lines.size(), 2u + 128 + 6 + 2);
  EXPECT_EQ(pass_lines[0], "Board answer against the exact transform of the frame sent");
  EXPECT_EQ(pass_lines[1],
            "  k  board re  board im      exact re      exact im    error re    error im");
  EXPECT_EQ(pass_lines[2 + 7],
            "  7      1040      -300       1000.00       -300.00       40.00        0.00");
  EXPECT_EQ(pass_lines[2 + 9],
            "  9      1000      -364       1000.00       -300.00        0.00      -64.00");
  EXPECT_EQ(pass_lines[2 + 127],
            "127      1000      -300       1000.00       -300.00        0.00        0.00");
  EXPECT_EQ(std::vector<std::string>(pass_lines.end() - 8, pass_lines.end() - 2),
            (std::vector<std::string>{"max |error| 64.00 at bin 9, imaginary part",
                                      "RMS error 4.72 over the 256 parts", "SQNR 43.9 dB",
                                      "bins out of range: 0", "words with stray high bits: 0",
                                      "tolerance 64: PASS"}));

  const BoardCheck fail = CheckBoardAnswer(sent, answer, 63);
  const std::vector<std::string> fail_lines = CheckListing(fail);
  EXPECT_FALSE(fail.pass);
  EXPECT_EQ(CheckVerdictText(fail),
            "FAIL max error 64.00 at bin 9 over the tolerance 63, RMS 4.72, SQNR 43.9 dB");
  EXPECT_EQ(fail_lines[fail_lines.size() - 3], "tolerance 63: FAIL at bin 9");
}

TEST(BoardCheck, ABinNo18BitResultCanHoldFailsAndIsMarked) {
  // A constant real 1024 gives 131072 in bin 0, one past the largest 18-bit
  // value: the board's best answer, 131071, is off by 1 only, and still fails.
  auto bins = std::vector<std::pair<int, int>>(128, {0, 0});
  bins[0] = {131071, 0};
  const BoardCheck c =
      CheckBoardAnswer(Frame(std::vector<std::pair<int, int>>(128, {1024, 0})), Answer(bins), 64);
  const std::vector<std::string> lines = CheckListing(c);
  ASSERT_TRUE(c.checked);
  EXPECT_FALSE(c.pass);
  EXPECT_EQ(c.out_of_range, std::vector<int>{0});
  EXPECT_EQ(
      lines[2],
      "  0    131071         0     131072.00          0.00       -1.00        0.00  out of range");
  EXPECT_EQ(lines[3].find("out of range"), std::string::npos);
  EXPECT_EQ(lines[lines.size() - 5], "bins out of range: 1 (0)");
  EXPECT_EQ(lines[lines.size() - 3], "tolerance 64: FAIL at bin 0");
  // sqrt(1 / 256) = 0.0625 rounds to even; 10 log10(131072^2) = 102.35.
  EXPECT_EQ(CheckVerdictText(c),
            "FAIL 1 bin out of range (the first at bin 0), max error 1.00 at bin 0 (tolerance 64), "
            "RMS 0.06, SQNR 102.4 dB");
}

TEST(BoardCheck, BytesBeyondTheAnswerAreNamedAndNotChecked) {
  Bytes answer = Answer(std::vector<std::pair<int, int>>(128, {0, 0}));
  answer.resize(2048, 0xFF);
  const BoardCheck c = CheckBoardAnswer(Frame(Impulse(0, 0)), answer, 64);
  const std::vector<std::string> lines = CheckListing(c);
  ASSERT_TRUE(c.checked);
  EXPECT_TRUE(c.pass);
  EXPECT_EQ(lines[lines.size() - 3],
            "received since the frame: 2048 bytes; the first 1024 checked");
  EXPECT_EQ(CheckVerdictText(c),
            "PASS max error 0.00 at bin 0 (tolerance 64), RMS 0.00, SQNR undefined (no signal, no "
            "error)");
}

TEST(BoardCheck, ExactZerosAndExactTiesAreDecidedExactly) {
  // A constant frame answered exactly: 128 c in bin 0, zero elsewhere. Every
  // error is exactly zero, so the SQNR is inf and the largest error is the
  // first part's.
  const struct {
    const char* name;
    int re, im;
  } constants[] = {{"real", 512, 0}, {"complex", -700, 300}, {"small", 3, -1}};
  for (const auto& k : constants) {
    auto bins = std::vector<std::pair<int, int>>(128, {0, 0});
    bins[0] = {128 * k.re, 128 * k.im};
    const BoardCheck c = CheckBoardAnswer(
        Frame(std::vector<std::pair<int, int>>(128, {k.re, k.im})), Answer(bins), 64);
    EXPECT_EQ(c.noise, 0) << k.name;
    EXPECT_EQ(c.max_bin, 0) << k.name;
    EXPECT_FALSE(c.max_imaginary) << k.name;
    EXPECT_EQ(CheckVerdictText(c).substr(0, 68),
              "PASS max error 0.00 at bin 0 (tolerance 64), RMS 0.00, SQNR inf dB")
        << k.name;
  }
  // x[1] = 333i, x[2] = -333i, answered by the reference fixed-point FFT:
  // the errors at bins 10 and 118 are exactly opposite and the largest; the
  // first bin is named.
  auto samples = Impulse(0, 0);
  samples[1] = {0, 333};
  samples[2] = {0, -333};
  const Bytes sent = Frame(samples);
  const FixedBins reference = FixedFft(*FrameWordsOf(sent));
  std::vector<std::pair<int, int>> bins;
  for (int k = 0; k < 128; ++k) bins.emplace_back(reference.re[k], reference.im[k]);
  const BoardCheck tie = CheckBoardAnswer(sent, Answer(bins), 64);
  EXPECT_EQ(tie.max_bin, 10);
  EXPECT_FALSE(tie.max_imaginary);
  EXPECT_EQ(tie.error.re[118], -tie.error.re[10]) << "bin 118's real part ties";
  EXPECT_TRUE(tie.diagnosis.bit_exact);
}

// The bytes of the reference fixed-point FFT's answer to `sent`.
Bytes ReferenceAnswer(const Bytes& sent) {
  const FixedBins reference = FixedFft(*FrameWordsOf(sent));
  std::vector<std::pair<int, int>> bins;
  for (int k = 0; k < 128; ++k) bins.emplace_back(reference.re[k], reference.im[k]);
  return Answer(bins);
}

TEST(BoardCheck, ABitExactAnswerPassesTheDefaultJudgementOnEveryFrameInRange) {
  // Full-scale impulses at every position, full-scale exponentials at every
  // bin: the reference itself errs by up to 96 units on them.
  std::vector<Bytes> frames;
  for (int n = 0; n < 128; ++n) {
    frames.push_back(Frame(Impulse(32767, -32768, n)));
    frames.push_back(Frame(Impulse(-32768, 0, n)));
  }
  for (int bin = 0; bin < 128; ++bin) {
    std::vector<std::pair<int, int>> x;
    for (int n = 0; n < 128; ++n) {
      const long double angle = 2 * kPi * bin * n / 128 + 0.7L;
      x.emplace_back(static_cast<int>(std::lround(1023 * std::cos(angle))),
                     static_cast<int>(std::lround(1023 * std::sin(angle))));
    }
    frames.push_back(Frame(x));
  }
  int raised = 0;
  for (const Bytes& sent : frames) {
    const BoardCheck c = CheckBoardAnswer(sent, ReferenceAnswer(sent), std::nullopt);
    ASSERT_TRUE(c.diagnosis.bit_exact);
    EXPECT_TRUE(c.out_of_range.empty());
    EXPECT_FALSE(c.reference_wrapped) << "nothing inside the reference leaves 18 bits";
    EXPECT_TRUE(c.pass) << CheckVerdictText(c);
    EXPECT_FALSE(c.tolerance_fixed);
    EXPECT_EQ(c.tolerance,
              std::max<std::int32_t>(64, static_cast<std::int32_t>(std::ceil(c.max_error))));
    raised += c.tolerance > 64;
  }
  EXPECT_GT(raised, 0) << "some frames need more than 64";

  // The full-scale impulse at 91: the reference errs by 94.63; the default
  // rises to 95, a fixed bound of 64 fails it.
  const Bytes sent = Frame(Impulse(32767, -32768, 91));
  const BoardCheck by_default = CheckBoardAnswer(sent, ReferenceAnswer(sent), std::nullopt);
  EXPECT_EQ(CheckVerdictText(by_default),
            "PASS max error 94.63 at bin 5 (tolerance 95), RMS 27.23, SQNR 61.6 dB");
  const BoardCheck fixed = CheckBoardAnswer(sent, ReferenceAnswer(sent), 64);
  EXPECT_TRUE(fixed.tolerance_fixed);
  EXPECT_EQ(CheckVerdictText(fixed),
            "FAIL max error 94.63 at bin 5 over the tolerance 64, RMS 27.23, SQNR 61.6 dB");
  // A frame the reference meets within 64 keeps 64.
  const BoardCheck small = CheckBoardAnswer(
      Frame(Impulse(1000, -300, 1)), ReferenceAnswer(Frame(Impulse(1000, -300, 1))), std::nullopt);
  EXPECT_EQ(small.tolerance, 64);
}

// A frame whose bins fit 18 bits but whose transform does not on the way:
// the odd samples only, 2800 i^(m+1) at n = 2m + 1 (integers, exactly a tone
// at bin 16 of the odd samples). Their 64-point transform, the last stage's
// input, is 179200 i at bin 16, past 131071, and the reference wraps it; the
// exact bins are 0 but at 16 and 80, where each part is +-126713.54.
Bytes WrappingFrame() {
  auto samples = Impulse(0, 0);
  constexpr std::pair<int, int> kTurns[] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  for (int m = 0; m < 64; ++m) {
    const auto [re, im] = kTurns[m % 4];
    samples[static_cast<std::size_t>(2 * m + 1)] = {2800 * re, 2800 * im};
  }
  return Frame(samples);
}

// `sent` answered by the virtual board with fault `name`.
Bytes FaultyBoardAnswer(const Bytes& sent, const char* name) {
  const FrameWords words = *FrameWordsOf(sent);
  return board::FaultyAnswer(*board::FaultByName(name), words);
}

TEST(BoardCheck, OnAFrameTheReferenceWrapsTheDefaultJudgesByBitExactness) {
  const Bytes wrapping = WrappingFrame();
  const Bytes impulse = Frame(Impulse(32767, -32768, 91));
  const std::string rule =
      "the frame overflows 18 bits inside the fixed-point transform: judged by bit-exactness "
      "with the reference";
  const struct {
    const char* name;
    Bytes sent, answer;
    bool pass;
    std::string verdict;  // its start
    std::string line;     // the listing's verdict line
  } cases[] = {
      // The reference errs by 185357.54 here: today's raise would let
      // anything pass.
      {"the reference", wrapping, ReferenceAnswer(wrapping), true,
       "PASS max error 185357.54 at bin 16 (" + rule + "), ", rule + ": PASS"},
      {"all zeros", wrapping, Answer(Impulse(0, 0)), false,
       "FAIL max error 126713.54 at bin 16, not bit-exact at bin 16 (" + rule + "), ",
       rule + ": FAIL at bin 16"},
      {"saturation, not wrap", wrapping, FaultyBoardAnswer(wrapping, "saturate"), false,
       "FAIL max error 34042.54 at bin 16, not bit-exact at bin 16 (" + rule + "), ",
       rule + ": FAIL at bin 16"},
      {"conjugated twiddles", wrapping, FaultyBoardAnswer(wrapping, "conjugate-twiddles"), false,
       "FAIL max error 126713.54 at bin 16, not bit-exact at bin 16 (" + rule + "), ",
       rule + ": FAIL at bin 16"},
      // A frame the reference does not wrap keeps the raised tolerance.
      {"no wrap, the reference", impulse, ReferenceAnswer(impulse), true,
       "PASS max error 94.63 at bin 5 (tolerance 95), ", "tolerance 95: PASS"},
      {"no wrap, all zeros", impulse, Answer(Impulse(0, 0)), false,
       "FAIL max error 46340.24 at bin 16 over the tolerance 95, ", "tolerance 95: FAIL at bin 16"},
  };
  for (const auto& c : cases) {
    const BoardCheck check = CheckBoardAnswer(c.sent, c.answer, std::nullopt);
    ASSERT_TRUE(check.checked) << c.name;
    EXPECT_EQ(check.reference_wrapped, c.sent == wrapping) << c.name;
    EXPECT_EQ(check.judged_bit_exact, check.reference_wrapped) << c.name;
    EXPECT_TRUE(check.out_of_range.empty()) << c.name << ": the exact transform is in range";
    EXPECT_EQ(check.pass, c.pass) << c.name << ": " << CheckVerdictText(check);
    EXPECT_EQ(CheckVerdictText(check).substr(0, c.verdict.size()), c.verdict) << c.name;
    const std::vector<std::string> lines = CheckListing(check);
    const std::size_t verdict_at = lines.size() - (check.diagnosis.bit_exact ? 2 : 3);
    EXPECT_EQ(lines[verdict_at], c.line) << c.name;
    const std::string status = CheckStatusText(check);
    EXPECT_EQ(status.find(c.pass ? "Board answer PASS: " : "Board answer FAIL: "), 0u) << status;
    EXPECT_EQ(status.find("tolerance") == std::string::npos,
              c.verdict.find("tolerance") == std::string::npos)
        << c.name << ": " << status;
  }
  // A set tolerance stays a fixed bound there too: the zeros, 126713.54
  // off, pass a bound of 150000, and the reference, 185357.54 off, fails it.
  const BoardCheck zeros = CheckBoardAnswer(wrapping, Answer(Impulse(0, 0)), 150000);
  EXPECT_TRUE(zeros.reference_wrapped);
  EXPECT_FALSE(zeros.judged_bit_exact);
  EXPECT_EQ(CheckVerdictText(zeros),
            "PASS max error 126713.54 at bin 16 (tolerance 150000), RMS 15839.19, SQNR 0.0 dB");
  const BoardCheck reference = CheckBoardAnswer(wrapping, ReferenceAnswer(wrapping), 150000);
  EXPECT_FALSE(reference.pass);
  const std::vector<std::string> lines = CheckListing(reference);
  EXPECT_EQ(lines[lines.size() - 2], "tolerance 150000: FAIL at bin 16");
  // Its errors, the wraps', outweigh the signal; the reference's own SQNR
  // means nothing on a frame it wraps, and is not given.
  EXPECT_EQ(lines[2 + 128 + 3], "SQNR below 0 dB: the errors outweigh the signal");
}

// An SQNR below 0 dB is said why under its line: on an impulse of one unit
// (every bin 1, below what seven stages of rounding resolve) even the
// reference transform reaches no more, and the figure of an answer that
// passes says nothing of the board; an answer that fails there, or one on a
// frame the reference resolves, has errors that outweigh the signal. Where
// the SQNR is 0 dB or more, or infinite, nothing is added.
TEST(BoardCheck, AnSqnrBelowZeroIsSaidWhy) {
  auto off_by_20 = std::vector<std::pair<int, int>>(128, {16 + 20, -20});
  Bytes flipped = ReferenceAnswer(Frame(Impulse(1, 0, 5)));
  flipped[8 * 37 + 4 + 2] ^= 0x10;  // bit 12 of bin 37's imaginary word
  const std::string unit_note =
      "SQNR below 0 dB: the exact transform of this frame (at most 1.00 in any part) is below "
      "the resolution of the fixed-point transform, whose reference FFT reaches -1.1 dB here; "
      "the figure says nothing of the board";
  const struct {
    const char* name;
    Bytes sent, answer;
    bool pass, below_resolution, says_nothing;
    std::string sqnr, note;  // the listing's SQNR line and the line under it ("" none)
  } cases[] = {
      {"unit impulse at 5, the reference", Frame(Impulse(1, 0, 5)),
       ReferenceAnswer(Frame(Impulse(1, 0, 5))), true, true, true, "SQNR -1.1 dB", unit_note},
      {"unit impulse at 5, a bit flipped", Frame(Impulse(1, 0, 5)), flipped, false, true, false,
       "SQNR -51.2 dB",
       "SQNR below 0 dB: the errors outweigh the signal; the reference FFT reaches -1.1 dB on this "
       "frame"},
      {"unit impulse at 31, all zeros", Frame(Impulse(1, 0, 31)), Answer(Impulse(0, 0)), true, true,
       false, "SQNR 0.0 dB", ""},
      {"impulse of 16, off by 20 everywhere", Frame(Impulse(16, 0)), Answer(off_by_20), true, false,
       false, "SQNR -4.9 dB",
       "SQNR below 0 dB: the errors outweigh the signal; the reference FFT is exact on this "
       "frame"},
      {"impulse of 1000 at 7, the reference", Frame(Impulse(1000, 0, 7)),
       ReferenceAnswer(Frame(Impulse(1000, 0, 7))), true, false, false, "", ""},
  };
  for (const auto& c : cases) {
    const BoardCheck check = CheckBoardAnswer(c.sent, c.answer, std::nullopt);
    ASSERT_TRUE(check.checked) << c.name;
    EXPECT_EQ(check.pass, c.pass) << c.name << ": " << CheckVerdictText(check);
    EXPECT_EQ(BelowResolution(check), c.below_resolution) << c.name;
    EXPECT_EQ(SqnrSaysNothing(check), c.says_nothing) << c.name;
    EXPECT_EQ(SqnrNoteText(check), c.note) << c.name;
    const std::vector<std::string> lines = CheckListing(check);
    const std::size_t sqnr_at = 2 + 128 + 2;
    if (!c.sqnr.empty()) {
      EXPECT_EQ(lines[sqnr_at], c.sqnr) << c.name;
    }
    EXPECT_EQ(lines[sqnr_at + 1], c.note.empty() ? "bins out of range: 0" : c.note) << c.name;
  }
}

}  // namespace
}  // namespace brunsvoll
