/*
 * Pins the single-precision twiddle tables bit by bit or digit by digit, because the rounding
 * error gathered in the angle is part of the expected result. Compile-time checks hold the
 * argument type of sin and cos; the tests then cover a 64-entry table, its inverse and a 4-entry
 * one.
 */
#include "fft/twiddles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "core/numtext.h"

namespace brunsvoll {
namespace {

// The workbench's sin and cos accept extended precision only: a narrower
// argument must not compile, so no call can silently lose precision.
template <class T>
concept WorkbenchCos = requires(T x) {
  brunsvoll::cos(x);
};
template <class T>
concept WorkbenchSin = requires(T x) {
  brunsvoll::sin(x);
};
static_assert(WorkbenchCos<long double> && WorkbenchSin<long double>);
static_assert(!WorkbenchCos<float> && !WorkbenchSin<float>);
static_assert(!WorkbenchCos<double> && !WorkbenchSin<double>);
// An int would convert to long double by itself, so this holds only while the functions refuse
// such conversions.
static_assert(!WorkbenchCos<int> && !WorkbenchSin<int>);

TEST(Twiddles, TheAngleIsAccumulatedInSinglePrecision) {
  const auto table = SinglePrecisionTwiddles(-kPi / 64, 64);
  ASSERT_EQ(table.size(), 64u);
  // At entry 32 the accumulated angle is -1.5707967281341553, not -pi/2.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(table[32].angle),
            std::bit_cast<std::uint32_t>(-1.5707967281341553f));
  const struct {
    const char* name;
    int n;
    const char* c;
    const char* s;
  } checkpoints[] = {
      {"angle 0", 0, "1", "0"},
      {"one step", 1, "0.998795449733734", "-0.0490676760673523"},
      {"-pi/4", 16, "0.707106709480286", "-0.707106828689575"},
      {"the accumulated angle misses -pi/2", 32, "-4.01339264044509E-7", "-1"},
      {"-3pi/4", 48, "-0.707106590270996", "-0.707106947898865"},
      {"the last entry", 63, "-0.998795390129089", "-0.0490693934261799"},
  };
  for (const auto& p : checkpoints) {
    EXPECT_EQ(FloatToStr(table[p.n].c), p.c) << p.name << ": entry " << p.n;
    EXPECT_EQ(FloatToStr(table[p.n].s), p.s) << p.name << ": entry " << p.n;
  }
}

TEST(Twiddles, TheInverseStepNegatesOnlyTheSine) {
  const auto forward = SinglePrecisionTwiddles(-kPi / 64, 64);
  const auto inverse = SinglePrecisionTwiddles(kPi / 64, 64);
  for (int n = 0; n < 64; ++n) {
    // The cosine is even, so both directions must agree in every bit, the accumulated error
    // included.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(forward[n].c),
              std::bit_cast<std::uint32_t>(inverse[n].c));
    // At entry 0 this compares 0 with -0, which are equal as floats though their bits differ; a
    // comparison of bits would fail there.
    EXPECT_EQ(forward[n].s, -inverse[n].s);  // exact values; only the zero has no sign to flip
  }
}

TEST(Twiddles, EightPointAngles) {
  const auto w = SinglePrecisionTwiddles(-kPi / 4, 4);
  EXPECT_EQ(FloatToStr(w[1].c), "0.70710676908493");
  // Two steps gather less error than thirty-two: about -4.4E-8 here, against -4.0E-7 at entry 32
  // of the longer table.
  EXPECT_EQ(FloatToStr(w[2].c), "-4.37113882867379E-8");
  EXPECT_EQ(FloatToStr(w[2].s), "-1");
  EXPECT_EQ(FloatToStr(w[3].s), "-0.70710676908493");
}

}  // namespace
}  // namespace brunsvoll
