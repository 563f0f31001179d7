/*
 * Tests how the input arrays of the transform are filled, either by summing chosen harmonics or by
 * copying the integers of an earlier spectrum. Cosines go to the real array and sines to the
 * imaginary one, harmonic k is divided by k, and the sum is divided by the normalisation. Listing
 * lines are checked as exact text and samples often as bit patterns, because the order and
 * precision of the roundings are part of the expected result. GenerateInput chooses between the
 * two sources by direction and refuses a normalisation below 1, while the synthesis is also tested
 * directly.
 */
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

// The flags are indexed by harmonic number, from 1 to 64 in these tests; entry 0 is not touched.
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
    // The table numbers lines from 1 as the listing does, while the vector starts at 0.
    for (const auto& [n, line] : c.lines)
      EXPECT_EQ(lines[static_cast<std::size_t>(n - 1)], line) << c.name;
  }
}

TEST(Generator, WholeArrays) {
  Samples r{}, i{};
  SynthesizeTestSignal(Choose({}, {}), 1, r, i);
  for (int n = 0; n < kFftSize; ++n) EXPECT_TRUE(r[n] == 0 && i[n] == 0) << n;

  // The same arrays are passed again without clearing, so a call that added to old contents would
  // fail in the checks that follow.
  SynthesizeTestSignal(Choose({64}, {}), 1, r, i);
  // At sample n the phase of harmonic 64 is n * pi, so the cosine is -1 for odd n and +1 for even
  // n, each divided by 64.
  for (int n = 0; n < kFftSize; ++n) EXPECT_EQ(r[n], n % 2 ? -0.015625f : 0.015625f) << n;

  SynthesizeTestSignal(Choose({}, {}, true), 4, r, i);
  for (int n = 0; n < kFftSize; ++n) EXPECT_TRUE(r[n] == 0.25f && i[n] == 0) << n;

  // A sine harmonic alone must leave the real array at 0; sample 32 is a quarter period, where the
  // sine reaches exactly 1 in single precision.
  SynthesizeTestSignal(Choose({}, {1}), 1, r, i);
  EXPECT_EQ(i[32], 1.0f);
  for (int n = 0; n < kFftSize; ++n) EXPECT_EQ(r[n], 0) << n;
}

TEST(Generator, Sin64XIsTinyButNotZeroBecausePiHasSixtyFourBits) {
  Samples r{}, i{};
  const auto lines = SynthesizeTestSignal(Choose({}, {64}), 1, r, i);
  // The bit comparison also rules out -0, which a comparison with 0 would accept.
  EXPECT_EQ(Bits(i[0]), 0u) << "exactly +0";
  EXPECT_EQ(lines[0], "1     0     0");
  for (int n = 1; n < kFftSize; ++n) {
    EXPECT_NE(i[n], 0) << n;
    EXPECT_LT(std::fabs(i[n]), 1e-17f) << n;
    // Values this small are printed with an exponent, so a plain 0 in the line would mean that the
    // residue of pi was lost.
    EXPECT_NE(lines[static_cast<std::size_t>(n)].find("E-"), std::string::npos) << lines[n];
  }
  // The phase of harmonic 64 is t itself. With d = pi64 - pi (about
  // 5.0165576E-20; pi64 is the 64-bit value), sin(m * pi64) is, to far better
  // than single precision, (-1)^m * m * d wherever m * pi64 needs no rounding.
  const struct {
    const char* name;
    int n;  // element
    std::uint32_t bits;
    const char* line;
  } cases[] = {
      {"t = pi64: -d/64", 1, 0x9C6CE676, "2     0     -7.83837136053977E-22"},
      {"t = 2 pi64: 2d/64", 2, 0x1CECE676, "3     0     1.56767427210795E-21"},
      {"t = 64 pi64: 64d/64 is d", 64, 0x1F6CE676, "65     0     5.01655767074545E-20"},
      {"t = 127 pi64 is rounded", 127, 0xA0A4C32A, "128     0     -2.79118294129547E-19"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bits(i[c.n]), c.bits) << c.name;
    EXPECT_EQ(lines[static_cast<std::size_t>(c.n)], c.line) << c.name;
  }
}

// Every cosine and every sine harmonic, the constant level, normalisation 3.
// The bit patterns were worked out apart from this code, from the contract in
// generator.h alone, in exact rational arithmetic: pi, t, t * k, the phase,
// its cosine or sine and the quotient by k each rounded to a 64-bit
// significand, each store to 24 bits.
HarmonicChoice EveryHarmonic() {
  HarmonicChoice all;
  // Harmonics count from 1, which also keeps the division by k away from zero.
  for (int k = 1; k <= 64; ++k) all.cosine[k] = all.sine[k] = true;
  all.constant_level = true;
  return all;
}

// Cosines repeat in mirrored order around element 64, so element 127 has the same bits as element
// 1. A change in the order or precision of any rounding step can alter these patterns, so they
// must not be regenerated from the code they check.
constexpr std::uint32_t kEveryHarmonicR[kFftSize] = {
    0x3FF5129D, 0x3FAE15E5, 0x3F8D1550, 0x3F791C79, 0x3F608625, 0x3F4D16FB, 0x3F3E61AB, 0x3F306B73,
    0x3F262CEC, 0x3F1B2E43, 0x3F137DC3, 0x3F0A5DB5, 0x3F04568D, 0x3EF90235, 0x3EEF4BEC, 0x3EE1872B,
    0x3ED990B7, 0x3ECD4210, 0x3EC6A81D, 0x3EBB8387, 0x3EB601C0, 0x3EABD150, 0x3EA736AA, 0x3E9DD2C9,
    0x3E99FAF1, 0x3E9145B7, 0x3E8E1509, 0x3E85F755, 0x3E835856, 0x3E777FEF, 0x3E73433D, 0x3E650001,
    0x3E61A949, 0x3E543BE8, 0x3E51B4E4, 0x3E450A00, 0x3E434064, 0x3E3747F0, 0x3E362C8B, 0x3E2AD930,
    0x3E2A5F51, 0x3E1FA5CD, 0x3E1FC2D0, 0x3E1599C5, 0x3E1644B8, 0x3E0CA41B, 0x3E0DD56C, 0x3E04B6A0,
    0x3E0667EB, 0x3DFB8A75, 0x3DFFE263, 0x3DEF8BE5, 0x3DF4D023, 0x3DE560B0, 0x3DEB89E3, 0x3DDCFB13,
    0x3DE4035D, 0x3DD65020, 0x3DDE32BB, 0x3DD1572B, 0x3DDA1088, 0x3DCE09FB, 0x3DD797B3, 0x3DCC6468,
    0x3DD6C523, 0x3DCC6468, 0x3DD797B3, 0x3DCE09FB, 0x3DDA1088, 0x3DD1572B, 0x3DDE32BB, 0x3DD65020,
    0x3DE4035D, 0x3DDCFB13, 0x3DEB89E3, 0x3DE560B0, 0x3DF4D023, 0x3DEF8BE5, 0x3DFFE263, 0x3DFB8A75,
    0x3E0667EB, 0x3E04B6A0, 0x3E0DD56C, 0x3E0CA41B, 0x3E1644B8, 0x3E1599C5, 0x3E1FC2D0, 0x3E1FA5CD,
    0x3E2A5F51, 0x3E2AD930, 0x3E362C8B, 0x3E3747F0, 0x3E434064, 0x3E450A00, 0x3E51B4E4, 0x3E543BE8,
    0x3E61A949, 0x3E650001, 0x3E73433D, 0x3E777FEF, 0x3E835856, 0x3E85F755, 0x3E8E1509, 0x3E9145B7,
    0x3E99FAF1, 0x3E9DD2C9, 0x3EA736AA, 0x3EABD150, 0x3EB601C0, 0x3EBB8387, 0x3EC6A81D, 0x3ECD4210,
    0x3ED990B7, 0x3EE1872B, 0x3EEF4BEC, 0x3EF90235, 0x3F04568D, 0x3F0A5DB5, 0x3F137DC3, 0x3F1B2E43,
    0x3F262CEC, 0x3F306B73, 0x3F3E61AB, 0x3F4D16FB, 0x3F608625, 0x3F791C79, 0x3F8D1550, 0x3FAE15E5};
// Sines are mirrored with the opposite sign, so element 127 differs from element 1 in the sign bit
// only. Element 64 is tiny but not 0, because the phase is built from a rounded pi.
constexpr std::uint32_t kEveryHarmonicI[kFftSize] = {
    0x00000000, 0x3F1BEEA1, 0x3EE9ACE5, 0x3F089D0B, 0x3EEDF35C, 0x3F00EEB1, 0x3EEA02B9, 0x3EF669FB,
    0x3EE3E3E4, 0x3EEC4E61, 0x3EDCE1F3, 0x3EE2D0DB, 0x3ED56D95, 0x3ED9A8CC, 0x3ECDB790, 0x3ED0B439,
    0x3EC5D881, 0x3EC7E0FC, 0x3EBDDE00, 0x3EBF248F, 0x3EB5D050, 0x3EB6786F, 0x3EADB4A7, 0x3EADD851,
    0x3EA58E92, 0x3EA54159, 0x3E9D607A, 0x3E9CB175, 0x3E952C1B, 0x3E942725, 0x3E8CF2B8, 0x3E8BA152,
    0x3E84B551, 0x3E831F22, 0x3E78E937, 0x3E753FE7, 0x3E68625F, 0x3E644680, 0x3E57D6F9, 0x3E535134,
    0x3E4747C9, 0x3E425F68, 0x3E36B575, 0x3E31708B, 0x3E262060, 0x3E20841D, 0x3E15890D, 0x3E0F99CB,
    0x3E04EFD9, 0x3DFD6269, 0x3DE8AA09, 0x3DDB9425, 0x3DC771C1, 0x3DB9C859, 0x3DA63743, 0x3D97FE73,
    0x3D84FB03, 0x3D6C6C3D, 0x3D477ADB, 0x3D28DDF7, 0x3D04FDA7, 0x3CCAA2A5, 0x3C84FE51, 0x3C0716AD,
    0xA04565A0, 0xBC0716AD, 0xBC84FE51, 0xBCCAA2A5, 0xBD04FDA7, 0xBD28DDF7, 0xBD477ADB, 0xBD6C6C3D,
    0xBD84FB03, 0xBD97FE73, 0xBDA63743, 0xBDB9C859, 0xBDC771C1, 0xBDDB9425, 0xBDE8AA09, 0xBDFD6269,
    0xBE04EFD9, 0xBE0F99CB, 0xBE15890D, 0xBE20841D, 0xBE262060, 0xBE31708B, 0xBE36B575, 0xBE425F68,
    0xBE4747C9, 0xBE535134, 0xBE57D6F9, 0xBE644680, 0xBE68625F, 0xBE753FE7, 0xBE78E937, 0xBE831F22,
    0xBE84B551, 0xBE8BA152, 0xBE8CF2B8, 0xBE942725, 0xBE952C1B, 0xBE9CB175, 0xBE9D607A, 0xBEA54159,
    0xBEA58E92, 0xBEADD851, 0xBEADB4A7, 0xBEB6786F, 0xBEB5D050, 0xBEBF248F, 0xBEBDDE00, 0xBEC7E0FC,
    0xBEC5D881, 0xBED0B439, 0xBECDB790, 0xBED9A8CC, 0xBED56D95, 0xBEE2D0DB, 0xBEDCE1F3, 0xBEEC4E61,
    0xBEE3E3E4, 0xBEF669FB, 0xBEEA02B9, 0xBF00EEB1, 0xBEEDF35C, 0xBF089D0B, 0xBEE9ACE5, 0xBF1BEEA1};

TEST(Generator, EveryHarmonicBitForBit) {
  Samples r{}, i{};
  SynthesizeTestSignal(EveryHarmonic(), 3, r, i);
  for (int n = 0; n < kFftSize; ++n) {
    // Equality of bits is wanted here: a tolerance would also accept sums that were rounded at
    // other points.
    EXPECT_EQ(Bits(r[n]), kEveryHarmonicR[n]) << "fft_r[" << n << "]";
    EXPECT_EQ(Bits(i[n]), kEveryHarmonicI[n]) << "fft_i[" << n << "]";
  }
}

// The running sum is stored as single precision after every harmonic; one
// rounding at the end, float(float(sum + 1) / 3), gives other samples.
TEST(Generator, TheRunningSumIsRoundedAfterEveryHarmonic) {
  // The stored patterns repeat entries of kEveryHarmonicR; the second column is what must not come
  // out. The two are close: at x = 0 they end in 9D and 9B, two units in the last place, so only a
  // bit comparison separates them.
  const struct {
    const char* name;
    int n;                       // element
    std::uint32_t stored;        // rounded after every harmonic
    std::uint32_t rounded_once;  // the extended-precision sum rounded at the end
  } cases[] = {
      {"x = 0: every cosine is 1", 0, 0x3FF5129D, 0x3FF5129B},
      {"x = pi/64", 1, 0x3FAE15E5, 0x3FAE15E4},
      {"x = pi/2", 32, 0x3E61A949, 0x3E61A947},
      {"x = 3pi/4: rounding once gives more", 48, 0x3E0667EB, 0x3E0667EC},
      {"x = pi: the harmonics alternate in sign", 64, 0x3DD6C523, 0x3DD6C515},
      {"x = 127pi/64", 127, 0x3FAE15E5, 0x3FAE15E4},
  };
  Samples r{}, i{};
  SynthesizeTestSignal(EveryHarmonic(), 3, r, i);
  for (const auto& c : cases) {
    EXPECT_EQ(Bits(r[c.n]), c.stored) << c.name;
    // This fails if the sum is kept in a wider type until the end, even though that result might
    // look more accurate.
    EXPECT_NE(Bits(r[c.n]), c.rounded_once) << c.name << ": not one rounding at the end";
  }
}

TEST(Generator, NormalizationBelowOneChangesNothing) {
  Integers in_r, in_i;
  // The nonzero integer makes an unwanted copy visible: in IFFT mode it would replace the 7 in
  // r[1] with 64.
  in_r[2] = 64;
  for (TransformDirection d : {TransformDirection::kFft, TransformDirection::kIfft}) {
    // The refusal is the same in both directions, although the copy in IFFT mode makes no use of
    // the normalisation.
    for (std::int32_t a : {0, -3, std::numeric_limits<std::int32_t>::min()}) {
      Samples r, i;
      r.fill(7);
      i.fill(-7);
      const GenerateResult result = GenerateInput(d, Choose({1}, {1}), a, in_r, in_i, r, i);
      // A refused call reports that nothing was filled, returns no lines and leaves the old
      // samples in place, so a caller has to look at `filled` before using the arrays as new
      // input.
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
  // The fill of 3 proves that the copy writes zeros too; elements it skipped would keep the 3.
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
  // Above 2^24 single precision holds only even integers. 16777217 lies midway between 16777216
  // and 16777218, and the tie goes to the even significand.
  in_r[4] = 16777217;  // single precision: ties to the even 16777216
  in_i[4] = 16777219;  // ties to 16777220
  in_r[5] = std::numeric_limits<std::int32_t>::min();
  // The normalisation of 9 must have no effect here: 64 stays 64.
  result = GenerateInput(TransformDirection::kIfft, Choose({}, {}), 9, in_r, in_i, r, i);
  EXPECT_EQ(result.lines[1], "2     64     0");
  EXPECT_EQ(result.lines[2], "3     0     -5");
  // The line shows the integer as it was before the conversion, so the listing and the stored
  // sample differ for such large values.
  EXPECT_EQ(result.lines[3], "4     16777217     16777219");
  EXPECT_EQ(result.lines[4], "5     -2147483648     0");
  EXPECT_EQ(result.lines[127], "128     64     0");
  EXPECT_EQ(r[1], 64);
  EXPECT_EQ(r[127], 64);
  EXPECT_EQ(i[2], -5) << "neither normalised nor conjugated";
  EXPECT_EQ(r[3], 16777216.0f);
  EXPECT_EQ(i[3], 16777220.0f);
  // -2^31 is a power of two and converts without rounding.
  EXPECT_EQ(r[4], -2147483648.0f);
  EXPECT_EQ(r[0], 0);
}

TEST(Generator, EachRunRebuildsTheArraysFromZero) {
  Integers in_r, in_i;
  Samples r{}, i{};
  GenerateInput(TransformDirection::kFft, Choose({1}, {}), 1, in_r, in_i, r, i);
  // The second call sees arrays that already hold the signal. If it added to them, r[0] would be 2
  // instead of 1.
  const auto again = GenerateInput(TransformDirection::kFft, Choose({1}, {}), 1, in_r, in_i, r, i);
  EXPECT_EQ(r[0], 1.0f);
  EXPECT_EQ(again.lines[1], "2     0.998795449733734     0");
}

}  // namespace
}  // namespace brunsvoll
