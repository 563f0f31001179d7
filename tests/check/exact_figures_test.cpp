// Every figure the check prints is the exact value correctly rounded: the
// listing's exact values, errors, largest error, RMS and SQNR against an
// evaluation of the exact transform to 60 digits (tests/check/exact_figures.py,
// Python's decimal module).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "check/board_check.h"
#include "check/check_report.h"
#include "check/fixed_fft.h"
#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll {
namespace {

using Samples = std::vector<std::pair<int, int>>;

// The bytes as they are sent: nine fixed bytes, then one 32-bit word per sample, high byte first,
// with the imaginary part in the upper half. The sample (-700, 300) becomes 012CFD44, sent as 01
// 2C FD 44.
std::vector<std::uint8_t> FrameOf(const Samples& x) {
  std::vector<std::uint8_t> bytes{0x33, 0, 0, 0x80, 0, 0, 0, 0, 128};
  for (const auto& [re, im] : x) {
    // The masks keep each part to its 16 bits. Without the one on re, the sign bits of a negative
    // real part would overwrite the imaginary half.
    const std::uint32_t w = (static_cast<std::uint32_t>(im) & 0xFFFFu) << 16 |
                            (static_cast<std::uint32_t>(re) & 0xFFFFu);
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes.push_back(static_cast<std::uint8_t>(w >> shift));
  }
  return bytes;
}

// The answer's words in the same byte order as the frame's, high byte first.
std::vector<std::uint8_t> AnswerOf(const FixedBins& bins) {
  const AnswerWords words = AnswerWordsFor(bins);
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t w : words)
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes.push_back(static_cast<std::uint8_t>(w >> shift));
  return bytes;
}

// 128 samples that make `bin` whole turns, each part rounded to the nearest integer. Bin 1 with
// amplitude 512 starts at (512, 0) and reaches (0, 512) at n = 32.
Samples Exponential(int bin, long double amplitude) {
  Samples x;
  for (int n = 0; n < 128; ++n) {
    const long double angle = 2 * 3.141592653589793238L * bin * n / 128;
    x.emplace_back(static_cast<int>(std::lround(amplitude * std::cos(angle))),
                   static_cast<int>(std::lround(amplitude * std::sin(angle))));
  }
  return x;
}

// The fixed seed gives the same samples on every run with the same standard library; re is drawn
// before im.
Samples Noise(unsigned seed, int amplitude) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(-amplitude, amplitude);
  Samples x(128);
  for (auto& [re, im] : x) {
    re = value(random);
    im = value(random);
  }
  return x;
}

TEST(ExactFigures, EveryPrintedFigureIsTheExactValueCorrectlyRounded) {
  Samples tie(128, {0, 0});
  tie[1] = {0, 333};
  tie[2] = {0, -333};
  Samples constant(128, {-700, 300});
  FixedBins constant_answer;
  // The sum of 128 equal samples falls wholly in bin 0, as (-89600, 38400), and every other bin's
  // exact value is 0, so this answer has no error.
  constant_answer.re[0] = -700 * 128;
  constant_answer.im[0] = 300 * 128;
  const struct {
    const char* name;
    Samples x;
    std::optional<FixedBins> answer;  // the reference's when none
  } cases[] = {
      {"x[1] = 333i, x[2] = -333i", tie, {}},
      {"a constant answered exactly", constant, constant_answer},
      {"the exponential of bin 1", Exponential(1, 512), {}},
      {"an exponential at full scale", Exponential(45, 1023), {}},
      {"noise", Noise(5, 3000), {}},
      {"noise beyond 18 bits", Noise(6, 32767), {}},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> sent = FrameOf(c.x);
    // The reference transform takes the words read back from the sent bytes, not c.x, so it starts
    // from the same frame that the check is given.
    const FixedBins answer = c.answer ? *c.answer : FixedFft(*FrameWordsOf(sent));
    const std::vector<std::string> listing =
        CheckListing(CheckBoardAnswer(sent, AnswerOf(answer), 64));
    // The script's input is 256 lines of "re im": the 128 samples first, then the 128 bins of the
    // answer.
    std::ostringstream data;
    for (const auto& [re, im] : c.x) data << re << ' ' << im << '\n';
    for (std::size_t k = 0; k < 128; ++k) data << answer.re[k] << ' ' << answer.im[k] << '\n';
    const std::string file = dir.Write("figures.txt", data.str());
    const testing::ProcessResult r =
        testing::RunProcess({"/usr/bin/python3", BRUNSVOLL_EXACT_FIGURES, file}, "", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream exact(r.out);
    std::size_t at = 2;  // after the title and the column head
    for (std::string want; std::getline(exact, want); ++at) {
      ASSERT_LT(at, listing.size()) << c.name;
      EXPECT_EQ(listing[at], want) << c.name;
    }
    // One line per bin and three of the summary. Without this count a script that printed nothing
    // would pass, as the loop would compare no line and leave `at` at 2.
    EXPECT_EQ(at, 2u + 128 + 3) << c.name;
  }
}

}  // namespace
}  // namespace brunsvoll
