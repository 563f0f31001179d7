/*
 * Tests the 128-point transform from the bottom up: first the order of the butterflies, then the
 * twiddle table, and finally whole runs on signals whose spectra are known in closed form. The
 * whole runs go through one helper that bundles the floating-point output, the listing lines and
 * the rounded integer arrays. Input samples are zero-based while outputs and integer arrays are
 * one-based, so bin b of a spectrum sits at position b + 1. The round-trip tests chain a forward
 * run, a copy of its rounded integers into new samples and an inverse run, which leaves the signal
 * multiplied by 128.
 */
#include "fft/fft128.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <set>

#include "core/numtext.h"
#include "fft/generator.h"

namespace brunsvoll {
namespace {

using Samples = std::array<float, kFftSize>;
using Integers = OneBasedArray<std::int32_t, kFftSize>;
using enum TransformDirection;

// Comparing bit patterns tells +0 from -0, which the == of floats does not.
std::uint32_t BitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }

struct Outcome {
  Fft128Result result;
  Integers out_r, out_i;
};

// With the default stage 7 the header is at index 0 of the lines and the 64 butterflies follow at
// 1 to 64; for stages 1 to 6 the butterflies start at index 0.
Outcome Transform(const Samples& r, const Samples& i, TransformDirection d, int stage = 7,
                  bool round = false) {
  Outcome run;
  // The fill is nonzero so that an element the transform leaves unstored shows up: it would equal
  // none of the values the tests expect.
  for (int p = 1; p <= kFftSize; ++p) run.out_r[p] = run.out_i[p] = 0x5A5A5A5A;  // overwritten
  run.result = Calculate128(r, i, d, stage, round, run.out_r, run.out_i);
  return run;
}

Samples Filled(float v) {
  Samples s;
  s.fill(v);
  return s;
}

TEST(Radix2Walk, BitReversalAndButterflyOrder) {
  // Seven bits are mirrored: 3 is 0000011, which becomes 1100000, that is 96. The patterns of 0
  // and 127 read the same both ways, so they stay put.
  const std::pair<int, int> reversed[] = {{0, 0}, {1, 64}, {2, 32}, {3, 96}, {4, 16}, {127, 127}};
  for (auto [x, r] : reversed) EXPECT_EQ(BitReverse7(x), r) << x;

  // Per stage: h, and the twiddle entries in butterfly order within a group.
  const struct {
    const char* name;
    int h;
    std::vector<int> twiddles;
  } stages[] = {
      {"stage 1: members 1 apart, one twiddle", 1, {0}},
      {"stage 2: members 2 apart, two twiddles", 2, {0, 32}},
      {"stage 3: members 4 apart, four twiddles", 4, {0, 16, 32, 48}},
      {"stage 4: members 8 apart, eight twiddles", 8, {0, 8, 16, 24, 32, 40, 48, 56}},
      {"stage 5: members 16 apart", 16, {}},
      {"stage 6: members 32 apart", 32, {}},
      {"stage 7: members 64 apart", 64, {}},
  };
  // The steps are collected in one flat list, where stage s takes 64 entries from index (s - 1) *
  // 64; stage 7 runs from 384 to 447.
  std::vector<ButterflyStep> steps;
  ForEachButterfly([&](const ButterflyStep& s) { steps.push_back(s); });
  ASSERT_EQ(steps.size(), 7u * 64);
  for (int s = 1; s <= 7; ++s) {
    const auto& expect = stages[s - 1];
    std::set<int> written;
    for (int b = 0; b < 64; ++b) {
      const ButterflyStep& st = steps[static_cast<std::size_t>((s - 1) * 64 + b)];
      EXPECT_EQ(st.stage, s) << expect.name;
      EXPECT_EQ(st.k, st.j + expect.h) << expect.name;
      // The shift is the stride through the twiddle table: in stage 3 it is 128 >> 3 = 16, so
      // members 0 to 3 use entries 0, 16, 32 and 48.
      EXPECT_EQ(st.twiddle, st.member * (128 >> s)) << expect.name;
      // The written-out lists cover one group only, so just group 0 is held against them. Stages 5
      // to 7 have empty lists and rest on the stride formula above.
      if (!expect.twiddles.empty() && st.group == 0) {
        EXPECT_EQ(st.twiddle, expect.twiddles[static_cast<std::size_t>(st.member)]) << expect.name;
      }
      written.insert(st.j);
      written.insert(st.k);
    }
    // The 64 butterflies insert two positions each, so 128 distinct entries mean that no position
    // occurs twice within the stage.
    EXPECT_EQ(written.size(), 128u) << expect.name << ": every position is written once";
  }
  EXPECT_EQ(steps[0].j, 1);  // stage 1: J = 1, 3, .., 127
  EXPECT_EQ(steps[63].j, 127);
  EXPECT_EQ(steps[6 * 64 + 63].j, 64);  // stage 7: J = 1..64
}

// The walk with exact arithmetic is the discrete Fourier transform: the
// stages read and write the right arrays whatever the sample type.
TEST(Radix2Walk, WithLongDoubleButterfliesItIsTheDft) {
  using C = std::complex<long double>;
  C x[128];
  for (int t = 0; t < 128; ++t) x[t] = C(std::sin(0.3L * t) + t % 5, std::cos(0.11L * t * t));
  // The loader asks for samples by zero-based number and does the reordering itself, so x stays in
  // natural order for the direct sum further down.
  const auto in = LoadBitReversed<C>([&](int t) { return x[t]; });
  const auto out =
      RunStages(in, [](const ButterflyStep& s, const C& xj, const C& xk, C& yj, C& yk) {
        // The negative angle selects the forward transform. The direct sum below must use the same
        // sign, or the bins would come out in mirrored order.
        const C w = std::polar(1.0L, -2 * kPi * s.twiddle / 128);
        yj = xj + xk * w;
        yk = xj - xk * w;
      });
  for (int p = 1; p <= 128; ++p) {
    C dft = 0;
    // Position p holds bin p - 1. This sum uses no butterflies, so it is a reference independent
    // of the walk under test.
    for (int t = 0; t < 128; ++t) dft += x[t] * std::polar(1.0L, -2 * kPi * (p - 1) * t / 128);
    EXPECT_LT(std::abs(out[p] - dft), 1e-12L) << p;
  }
}

TEST(Fft128, TwiddlesFollowTheDirection) {
  const auto f = Twiddles128(kFft);
  const auto i = Twiddles128(kIfft);
  ASSERT_EQ(f.size(), 64u);
  // Entry n stands for an angle of n * 2 pi / 128. Entry 32 is a quarter turn, where the exact
  // cosine is 0, but the single-precision table holds about -4E-7; the texts pin these rounded
  // values, not the ideal ones.
  const std::pair<int, const char*> cosines[] = {{0, "1"},
                                                 {16, "0.707106709480286"},
                                                 {32, "-4.01339264044509E-7"},
                                                 {48, "-0.707106590270996"},
                                                 {63, "-0.998795390129089"}};
  for (auto [n, c] : cosines) EXPECT_EQ(FloatToStr(f[n].c), c) << n;
  EXPECT_EQ(FloatToStr(f[63].s), "-0.0490693934261799");
  for (int n = 0; n < 64; ++n) {
    EXPECT_EQ(BitsOf(f[n].c), BitsOf(i[n].c)) << n;
    // This compares values, not bits as for the cosines, so a zero sine passes with either sign.
    EXPECT_EQ(f[n].s, -i[n].s) << n;
    // The 64 entries cover less than half a turn, over which the forward sine does not become
    // positive.
    EXPECT_LE(f[n].s, 0) << n;
  }
}

// Both signals give exact results although the twiddles are rounded, because an inexact twiddle
// only ever multiplies a zero here. With all ones, stage 1 turns each pair into 2 and 0, and the
// nonzero value then doubles per stage up to 128. The impulse stays at position 1 after bit
// reversal, and the K member of each butterfly it reaches is still 0, so J is simply copied to
// both.
TEST(Fft128, TellingInputs) {
  Samples impulse{};
  impulse[0] = 1;
  for (TransformDirection d : {kFft, kIfft}) {
    // All ones: exactly 128 + 0i at position 1, exactly 0 elsewhere.
    Outcome ones = Transform(Filled(1), Filled(0), d);
    EXPECT_EQ(ones.result.output[1].re, 128);
    EXPECT_EQ(ones.result.output[1].im, 0);
    for (int p = 2; p <= 128; ++p) {
      EXPECT_EQ(ones.result.output[p].re, 0) << p;
      EXPECT_EQ(ones.result.output[p].im, 0) << p;
    }
    EXPECT_EQ(ones.out_r[1], 128);
    // Stage 1 combines neighbours with a twiddle of 1, so J = 1 shows 1 + 1 = 2 and K = 2 shows 1
    // - 1 = 0.
    EXPECT_EQ(Transform(Filled(1), Filled(0), d, 1).result.lines[0],
              "1     2      0      2      0      0");
    // An impulse: exactly 1 + 0i everywhere.
    Outcome unit = Transform(impulse, Filled(0), d);
    for (int p = 1; p <= 128; ++p) {
      EXPECT_EQ(unit.result.output[p].re, 1) << p;
      EXPECT_EQ(unit.result.output[p].im, 0) << p;
      EXPECT_EQ(unit.out_r[p], 1);
      EXPECT_EQ(unit.out_i[p], 0);
      EXPECT_EQ(ones.out_r[p] == 128, p == 1);
      EXPECT_EQ(ones.out_i[p], 0);
    }
  }
  // All zero, as at start-up: every listed value and stored integer is 0.
  Outcome zero = Transform(Filled(0), Filled(0), kFft, 7, false);
  for (int p = 1; p <= 128; ++p) EXPECT_TRUE(zero.out_r[p] == 0 && zero.out_i[p] == 0) << p;
  // The loop starts at 1 because index 0 holds the header; from there on the index equals J.
  for (std::size_t n = 1; n <= 64; ++n)
    EXPECT_EQ(zero.result.lines[n], IntToStr(static_cast<int>(n)) + "     0      0      0      0");
}

// Harmonic numbers index the flags directly, so cos X is entry 1. The real part is returned and
// the imaginary part is written through the pointer, which is dereferenced and must not be null.
Samples Synthesized(std::initializer_list<int> cosines, std::initializer_list<int> sines,
                    Samples* imaginary) {
  HarmonicChoice choice;
  for (int k : cosines) choice.cosine[static_cast<std::size_t>(k)] = true;
  for (int k : sines) choice.sine[static_cast<std::size_t>(k)] = true;
  Samples r{};
  SynthesizeTestSignal(choice, 1, r, *imaginary);
  return r;
}

// The cosine is half the sum of two opposite exponentials, and each half contributes 128 / 2 = 64.
// They fall into bins 1 and 127, which are positions 2 and 128.
TEST(Fft128, CosXGives64InBinsOneAnd127) {
  Samples i{};
  const Samples r = Synthesized({1}, {}, &i);
  Outcome run = Transform(r, i, kFft);
  for (int p = 1; p <= 128; ++p) {
    EXPECT_EQ(run.out_r[p], p == 2 || p == 128 ? 64 : 0) << p;
    EXPECT_EQ(run.out_i[p], 0) << p;
  }
}

// Cosine as real part and sine as imaginary part form a single exponential, so the whole weight of
// 128 lands in bin 1 and bin 127 stays empty.
TEST(Fft128, ComplexExponentialThereAndBack) {
  Samples i{};
  const Samples r = Synthesized({1}, {1}, &i);
  Outcome spectrum = Transform(r, i, kFft);
  for (int p = 1; p <= 128; ++p) {
    EXPECT_EQ(spectrum.out_r[p], p == 2 ? 128 : 0) << p;
    EXPECT_EQ(spectrum.out_i[p], 0) << p;
  }
  Samples back_r{}, back_i{};
  CopySpectrumBack(spectrum.out_r, spectrum.out_i, back_r, back_i);
  // These are 128 times the cosine and sine of 2 pi t / 128, rounded: t = 2 gives 127.38 and
  // 12.55, hence 127 and 13.
  const int re[] = {128, 128, 127, 127, 126, 124};
  const int im[] = {0, 6, 13, 19, 25, 31};
  Outcome inverse = Transform(back_r, back_i, kIfft);
  // Running the same spectrum forward turns the exponential the other way, which keeps the real
  // parts and negates the imaginary ones.
  Outcome forward = Transform(back_r, back_i, kFft);
  for (int p = 1; p <= 6; ++p) {
    EXPECT_EQ(inverse.out_r[p], re[p - 1]) << p;
    EXPECT_EQ(inverse.out_i[p], im[p - 1]) << p;
    EXPECT_EQ(forward.out_r[p], re[p - 1]) << p;
    EXPECT_EQ(forward.out_i[p], -im[p - 1]) << p;
  }
}

// The listing of each stage, unrounded and rounded, for an impulse of
// 2.5 - 0.5i: every butterfly that a nonzero value reaches gives that value
// to both members, so the first butterfly of every stage shows it, and the
// last one of stages 1 to 6 shows zeros. Ties round to even (2, 0).
TEST(Fft128, ListingFormatOfEveryStage) {
  Samples r{}, i{};
  r[0] = 2.5f;
  i[0] = -0.5f;
  // The blanks after the K column are part of the format and vary: six in stage 1 and in unrounded
  // stage 3, five in stage 2, rounded stage 3 and stage 4. Stages 5 to 7 print no K. The last J is
  // 128 minus the member distance, for example 128 - 8 = 120 in stage 4.
  const struct {
    const char* name;
    int stage;
    bool round;
    const char* first;
    const char* last;
  } cases[] = {
      {"stage 1 as computed", 1, false, "1     2.5      -0.5      2      2.5      -0.5",
       "127     0      0      128      0      0"},
      {"stage 1 rounded", 1, true, "1     2      0      2      2      0",
       "127     0      0      128      0      0"},
      {"stage 2 as computed", 2, false, "1     2.5      -0.5      3     2.5      -0.5",
       "126     0      0      128     0      0"},
      {"stage 2 rounded", 2, true, "1     2      0      3     2      0",
       "126     0      0      128     0      0"},
      {"stage 3 as computed", 3, false, "1     2.5      -0.5      5      2.5      -0.5",
       "124     0      0      128      0      0"},
      {"stage 3 rounded", 3, true, "1     2      0      5     2      0",
       "124     0      0      128     0      0"},
      {"stage 4 as computed", 4, false, "1     2.5      -0.5      9     2.5      -0.5",
       "120     0      0      128     0      0"},
      {"stage 4 rounded", 4, true, "1     2      0      9     2      0",
       "120     0      0      128     0      0"},
      {"stage 5 as computed", 5, false, "1     2.5      -0.5      2.5      -0.5",
       "112     0      0      0      0"},
      {"stage 5 rounded", 5, true, "1     2      0      2      0",
       "112     0      0      0      0"},
      {"stage 6 as computed", 6, false, "1     2.5      -0.5      2.5      -0.5",
       "96     0      0      0      0"},
      {"stage 6 rounded", 6, true, "1     2      0      2      0", "96     0      0      0      0"},
      {"stage 7 as computed", 7, false, "1     2.5      -0.5      2.5      -0.5",
       "64     2.5      -0.5      2.5      -0.5"},
      {"stage 7 rounded", 7, true, "1     2      0      2      0", "64     2      0      2      0"},
  };
  for (const auto& c : cases) {
    const auto& lines = Transform(r, i, kFft, c.stage, c.round).result.lines;
    ASSERT_EQ(lines.size(), 65u) << c.name;
    // The header follows stage 6: after the listed stage, or ahead of stage 7.
    const std::size_t first = c.stage == 7 ? 1 : 0;
    EXPECT_EQ(lines[c.stage == 7 ? 0 : 64], kStage7Header) << c.name;
    EXPECT_EQ(lines[first], c.first) << c.name;
    EXPECT_EQ(lines[first + 63], c.last) << c.name;
    // Lines come in butterfly order: J = 1, 3, .., 127 in stage 1, 1..64 in stage 7.
    for (int b = 0; b < 64 && (c.stage == 1 || c.stage == 7); ++b) {
      const int j = c.stage == 1 ? 2 * b + 1 : b + 1;
      // A search limited to position 0 tests whether the line starts with the text. The blanks
      // belong to the prefix, as J = 1 would otherwise also match a line for J = 11.
      EXPECT_EQ(lines[first + static_cast<std::size_t>(b)].rfind(IntToStr(j) + "     ", 0), 0u)
          << c.name;
    }
  }
  // Stage 0 matches no butterfly, so only the header remains, which is written whatever stage is
  // chosen.
  EXPECT_EQ(Transform(r, i, kFft, 0).result.lines, std::vector<std::string>{kStage7Header});
}

TEST(Fft128, RoundingTiesAndTheFullWidthOfTheListedValue) {
  // The stored column is the listed value modulo 2^32: 3000000000 - 4294967296 = -1294967296, and
  // -6442450944 + 4294967296 = -2147483648.
  const struct {
    const char* name;
    float value;
    const char* listed;
    std::int32_t stored;
  } cases[] = {
      {"one half ties to 0", 0.5f, "0", 0},
      {"1.5 ties to 2", 1.5f, "2", 2},
      {"-2.5 ties to -2", -2.5f, "-2", -2},
      {"3.5 ties to 4", 3.5f, "4", 4},
      // Beyond 32 bits the listing shows the whole rounded value and the
      // arrays keep its low 32 bits.
      {"above 2^31: listed whole, stored wrapped", 3e9f, "3000000000", -1294967296},
      {"below -2^32: listed whole, stored wrapped", -6442450944.0f, "-6442450944", -2147483648},
  };
  for (const auto& c : cases) {
    Samples r{}, i{};
    // An impulse spreads its value unchanged to all 128 positions, so one sample is enough to
    // check the first listed line and each stored integer.
    r[0] = c.value;
    i[0] = c.value;
    const Outcome run = Transform(r, i, kIfft, 7, true);
    const std::string v = c.listed;
    EXPECT_EQ(run.result.lines[1], "1     " + v + "      " + v + "      " + v + "      " + v)
        << c.name;
    for (int p = 1; p <= 128; ++p) {
      EXPECT_EQ(run.out_r[p], c.stored) << c.name << ": " << c.value;
      EXPECT_EQ(run.out_i[p], c.stored) << c.name << ": " << c.value;
    }
  }
}

TEST(Fft128, RoundResultChangesOnlyTheListing) {
  Samples i{};
  Samples r = Synthesized({3, 5}, {2, 7}, &i);
  const Samples r0 = r, i0 = i;
  // Stage 4 holds intermediate values with fractions for this mix, so rounding has something to
  // change in the listing.
  const Outcome plain = Transform(r, i, kFft, 4, false);
  const Outcome rounded = Transform(r, i, kFft, 4, true);
  EXPECT_EQ(plain.out_r.items(), rounded.out_r.items());
  EXPECT_EQ(plain.out_i.items(), rounded.out_i.items());
  EXPECT_NE(plain.result.lines, rounded.result.lines);
  EXPECT_EQ(r, r0) << "the input arrays are only read";
  EXPECT_EQ(i, i0);
}

// The whole chain: FFT of a harmonic mix, the generator's copy of the
// rounded spectrum, IFFT. The result is 128 times the input, off by no more
// than what rounding the spectrum to integers can move it (the sum of the
// rounding errors of all bins) plus the final rounding.
TEST(Fft128, FftThenIfftReturns128TimesTheInput) {
  const struct {
    const char* name;
    std::initializer_list<int> cosines, sines;
  } mixes[] = {
      {"cos X", {1}, {}},
      {"cos X + sin X", {1}, {1}},
      {"powers of two", {2, 8, 32}, {4, 16, 64}},
      {"odd harmonics", {3, 5, 7}, {9, 11}},
      {"a wide mix", {1, 6, 13, 27, 40, 61}, {2, 3, 17, 33, 50, 63}},
  };
  for (const auto& mix : mixes) {
    Samples i{};
    const Samples r = Synthesized(mix.cosines, mix.sines, &i);
    const Outcome spectrum = Transform(r, i, kFft);
    // The bound starts with the half unit that the last rounding can add.
    long double moved = 0.5L + 1e-3L;  // final rounding, and single-precision noise
    // Each bin adds the distance by which rounding moved it. The inverse multiplies a bin only by
    // factors of magnitude 1, so no sample can shift by more than the sum of these distances. A
    // bin moves by at most sqrt(0.5), about 0.71, which keeps the bound below 92.
    for (int p = 1; p <= 128; ++p)
      moved +=
          std::hypot(spectrum.out_r[p] - static_cast<long double>(spectrum.result.output[p].re),
                     spectrum.out_i[p] - static_cast<long double>(spectrum.result.output[p].im));
    Samples back_r{}, back_i{};
    CopySpectrumBack(spectrum.out_r, spectrum.out_i, back_r, back_i);
    const Outcome inverse = Transform(back_r, back_i, kIfft);
    for (int t = 0; t < 128; ++t) {
      // The inverse does not divide by 128, so the input is scaled up instead. The output is
      // one-based, hence t + 1 against t.
      EXPECT_LE(std::fabs(inverse.out_r[t + 1] - 128.0L * r[t]), moved) << mix.name << " " << t;
      EXPECT_LE(std::fabs(inverse.out_i[t + 1] - 128.0L * i[t]), moved) << mix.name << " " << t;
    }
  }
}

}  // namespace
}  // namespace brunsvoll
