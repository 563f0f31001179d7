#include "fft/generator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "core/numtext.h"

namespace brunsvoll {
namespace {

using Samples = std::array<float, kFftSize>;
using Integers = OneBasedArray<std::int32_t, kFftSize>;

HarmonicChoice Choose(std::initializer_list<int> cosines, std::initializer_list<int> sines,
                      bool constant_level = false) {
  HarmonicChoice choice;
  for (int k : cosines) choice.cosine[static_cast<std::size_t>(k)] = true;
  for (int k : sines) choice.sine[static_cast<std::size_t>(k)] = true;
  choice.constant_level = constant_level;
  return choice;
}

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(Generator, TellingSamplesAndListingLines) {
  const struct {
    const char* name;
    HarmonicChoice choice;
    std::int32_t normalization;
    std::vector<std::pair<int, std::string>> lines;  // n (1..128) and its exact line
  } cases[] = {
      {"nothing ticked", Choose({}, {}), 1, {{1, "1     0     0"}, {128, "128     0     0"}}},
      {"cos X",
       Choose({1}, {}),
       1,
       {{1, "1     1     0"},
        {2, "2     0.998795449733734     0"},
        {17, "17     0.70710676908493     0"}}},
      {"sin X",
       Choose({}, {1}),
       1,
       {{2, "2     0     0.0490676760673523"}, {33, "33     0     1"}}},
      {"cos 64X",
       Choose({64}, {}),
       1,
       {{1, "1     0.015625     0"},
        {2, "2     -0.015625     0"},
        {128, "128     -0.015625     0"}}},
      {"constant level over 4",
       Choose({}, {}, true),
       4,
       {{1, "1     0.25     0"}, {77, "77     0.25     0"}}},
      {"cos X over 2", Choose({1}, {}), 2, {{1, "1     0.5     0"}}},
      {"cos X and sin X",
       Choose({1}, {1}),
       1,
       // sin(64 * pi / 64) is pi minus its 64-bit value, as single precision.
       {{1, "1     1     0"}, {65, "65     -1     -5.01655767074545E-20"}}},
  };
  for (const auto& c : cases) {
    Samples r{}, i{};
    const auto lines = SynthesizeTestSignal(c.choice, c.normalization, r, i);
    ASSERT_EQ(lines.size(), 128u) << c.name;
    for (const auto& [n, line] : c.lines)
      EXPECT_EQ(lines[static_cast<std::size_t>(n - 1)], line) << c.name;
  }
}

TEST(Generator, WholeArrays) {
  Samples r{}, i{};
  SynthesizeTestSignal(Choose({}, {}), 1, r, i);
  for (int n = 0; n < kFftSize; ++n) EXPECT_TRUE(r[n] == 0 && i[n] == 0) << n;

  SynthesizeTestSignal(Choose({64}, {}), 1, r, i);
  for (int n = 0; n < kFftSize; ++n) EXPECT_EQ(r[n], n % 2 ? -0.015625f : 0.015625f) << n;

  SynthesizeTestSignal(Choose({}, {}, true), 4, r, i);
  for (int n = 0; n < kFftSize; ++n) EXPECT_TRUE(r[n] == 0.25f && i[n] == 0) << n;

  SynthesizeTestSignal(Choose({}, {1}), 1, r, i);
  EXPECT_EQ(i[32], 1.0f);
  for (int n = 0; n < kFftSize; ++n) EXPECT_EQ(r[n], 0) << n;
}

TEST(Generator, Sin64XIsTinyButNotZeroBecausePiHasSixtyFourBits) {
  Samples r{}, i{};
  const auto lines = SynthesizeTestSignal(Choose({}, {64}), 1, r, i);
  EXPECT_EQ(Bits(i[0]), 0u) << "exactly +0";
  EXPECT_EQ(lines[0], "1     0     0");
  for (int n = 1; n < kFftSize; ++n) {
    EXPECT_NE(i[n], 0) << n;
    EXPECT_LT(std::fabs(i[n]), 1e-17f) << n;
    EXPECT_NE(lines[static_cast<std::size_t>(n)].find("E-"), std::string::npos) << lines[n];
  }
}

// The running sum is stored as single precision after every harmonic; one
// rounding at the end gives other samples.
TEST(Generator, TheRunningSumIsRoundedAfterEveryHarmonic) {
  HarmonicChoice all;
  for (int k = 1; k <= 64; ++k) all.cosine[k] = all.sine[k] = true;
  all.constant_level = true;
  Samples r{}, i{};
  SynthesizeTestSignal(all, 3, r, i);
  int differing = 0;
  for (int n = 0; n < kFftSize; ++n) {
    const long double t = static_cast<long double>(n) * kPi;
    float stepwise = 0;
    long double once = 0;
    for (int k = 1; k <= 64; ++k) {
      const long double term = std::cos((t * k) / 64) / k;
      stepwise = float(stepwise + term);
      once += term;
    }
    stepwise = float(stepwise + 1.0L);
    stepwise = float(stepwise / 3.0L);
    const float rounded_once = float(float(once + 1) / 3.0L);
    EXPECT_EQ(Bits(r[n]), Bits(stepwise)) << n;
    differing += Bits(stepwise) != Bits(rounded_once);
  }
  EXPECT_GT(differing, 0) << "the check tells the two orders apart";
}

TEST(Generator, NormalizationBelowOneChangesNothing) {
  Integers in_r, in_i;
  in_r[2] = 64;
  for (TransformDirection d : {TransformDirection::kFft, TransformDirection::kIfft}) {
    for (std::int32_t a : {0, -3, std::numeric_limits<std::int32_t>::min()}) {
      Samples r, i;
      r.fill(7);
      i.fill(-7);
      const GenerateResult result = GenerateInput(d, Choose({1}, {1}), a, in_r, in_i, r, i);
      EXPECT_FALSE(result.filled);
      EXPECT_TRUE(result.lines.empty());
      EXPECT_EQ(r[1], 7);
      EXPECT_EQ(i[127], -7);
    }
  }
}

TEST(Generator, IfftModeCopiesTheIntegersAndIgnoresTheHarmonics) {
  Integers in_r, in_i;
  Samples r, i;
  r.fill(3);
  i.fill(3);
  // Before any FFT run the integers are all 0.
  auto result =
      GenerateInput(TransformDirection::kIfft, Choose({1, 2}, {5}, true), 1, in_r, in_i, r, i);
  ASSERT_TRUE(result.filled);
  ASSERT_EQ(result.lines.size(), 128u);
  EXPECT_EQ(result.lines[0], "1     0     0");
  EXPECT_EQ(result.lines[127], "128     0     0");
  for (int n = 0; n < kFftSize; ++n) EXPECT_TRUE(r[n] == 0 && i[n] == 0) << n;

  in_r[2] = 64;
  in_r[128] = 64;
  in_i[3] = -5;
  in_r[4] = 16777217;  // single precision: ties to the even 16777216
  in_i[4] = 16777219;  // ties to 16777220
  in_r[5] = std::numeric_limits<std::int32_t>::min();
  result = GenerateInput(TransformDirection::kIfft, Choose({}, {}), 9, in_r, in_i, r, i);
  EXPECT_EQ(result.lines[1], "2     64     0");
  EXPECT_EQ(result.lines[2], "3     0     -5");
  EXPECT_EQ(result.lines[3], "4     16777217     16777219");
  EXPECT_EQ(result.lines[4], "5     -2147483648     0");
  EXPECT_EQ(result.lines[127], "128     64     0");
  EXPECT_EQ(r[1], 64);
  EXPECT_EQ(r[127], 64);
  EXPECT_EQ(i[2], -5) << "neither normalised nor conjugated";
  EXPECT_EQ(r[3], 16777216.0f);
  EXPECT_EQ(i[3], 16777220.0f);
  EXPECT_EQ(r[4], -2147483648.0f);
  EXPECT_EQ(r[0], 0);
}

TEST(Generator, EachRunRebuildsTheArraysFromZero) {
  Integers in_r, in_i;
  Samples r{}, i{};
  GenerateInput(TransformDirection::kFft, Choose({1}, {}), 1, in_r, in_i, r, i);
  const auto again = GenerateInput(TransformDirection::kFft, Choose({1}, {}), 1, in_r, in_i, r, i);
  EXPECT_EQ(r[0], 1.0f);
  EXPECT_EQ(again.lines[1], "2     0.998795449733734     0");
}

}  // namespace
}  // namespace brunsvoll
