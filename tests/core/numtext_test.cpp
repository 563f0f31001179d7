/*
 * Pins the exact texts that numbers become and the values that typed texts are read as, along with
 * rounding and the wording of errors. Tables of cases carry the row's name into the failure
 * message. The float tests depend on state that outlives a single call: the separator given to
 * SetDecimalSeparator and the C library's numeric locale. A test that changes one of them sets it
 * back, since later tests expect a point.
 */
#include "core/numtext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace brunsvoll {
namespace {

TEST(IntegerText, DecimalAndHex) {
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-7), "-7");
  EXPECT_EQ(IntToStr(65536), "65536");

  // The width is a least number of digits, filled with zeros: 512 is 200 in hex, so width 5 gives
  // 00200, while 65536 needs five digits and goes past a width of 4. A negative value is shown as
  // its 32-bit two's complement, so -25 gives FFFFFFE7 even at width 5.
  const struct {
    const char* name;
    std::int32_t value;
    int width;
    const char* text;
  } hex[] = {
      {"exactly the width", 61440, 4, "F000"},
      {"minus one: all eight digits", -1, 4, "FFFFFFFF"},
      {"more digits than the width", 65536, 4, "10000"},
      {"a negative value ignores the width", -25, 5, "FFFFFFE7"},
      {"leading zeros up to the width", 512, 5, "00200"},
      {"zero in five digits", 0, 5, "00000"},
      {"zero in eight digits", 0, 8, "00000000"},
      {"a width below the digits needed", 255, 1, "FF"},
      {"the most negative value", std::numeric_limits<std::int32_t>::min(), 8, "80000000"},
  };
  for (const auto& c : hex)
    EXPECT_EQ(IntToHex(c.value, c.width), c.text) << c.name << ": " << c.value;
}

struct FloatCase {
  const char* name;
  // A float widens to long double without change, so the stored value of 0.1f, not 0.1 itself,
  // decides the digits.
  long double value;
  const char* text;
};

TEST(GeneralFloatText, FifteenDigitsOfTheStoredValue) {
  const float half_pi = -1.5707963705062866f;  // single(-pi/2)
  // The single lies about 4.37E-8 beyond -pi/2, so its cosine is a small negative number and not
  // zero. It is computed in long double and only then narrowed.
  const float cos_half_pi = static_cast<float>(std::cos(static_cast<long double>(half_pi)));
  const FloatCase cases[] = {
      {"a whole number has no point", 1.0f, "1"},
      {"single 0.1 shows its stored digits", 0.1f, "0.100000001490116"},
      {"fixed notation down to 1E-4", 0.00015f, "0.000150000007124618"},
      {"scientific notation below 1E-4", 0.0001f, "9.99999974737875E-5"},
      {"cosine of single -pi/2", cos_half_pi, "-4.37113882867379E-8"},
      {"a power of two", 128.0f, "128"},
      {"scientific notation from 1E15", 1e16f, "1.00000002725642E16"},
      {"one half", 0.5f, "0.5"},
      {"a negative fraction", -0.25f, "-0.25"},
      {"minus zero has no sign", -0.0f, "0"},
      {"zero", 0.0f, "0"},
      // The exact value 2.384185791015625E-7 lies halfway: ties go to even.
      {"a tie at the fifteenth digit", std::ldexp(1.0L, -22), "2.38418579101562E-7"},
      // The edges of fixed notation: decimal exponents -3 and 15.
      {"1.23E-4 is fixed", 0.000123L, "0.000123"},
      {"fifteen integer digits are fixed", 123456789012345.0L, "123456789012345"},
      {"1E15 is scientific", 1e15L, "1E15"},
      {"1E14 is fixed", 1e14L, "100000000000000"},
      {"1E-3 is fixed", 0.001L, "0.001"},
      {"a negative scientific value", -1.5e-7L, "-1.5E-7"},
      {"fifteen significant digits", 0.998795449733734L, "0.998795449733734"},
      // Rounding at the fifteenth digit carries into a new leading digit.
      {"rounding carries into a new digit", 9.9999999999999999e5L, "1000000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStr(c.value), c.text) << c.name << ": " << static_cast<double>(c.value);
}

TEST(GeneralFloatText, UsesTheDecimalSeparatorGiven) {
  SetDecimalSeparator(",");
  EXPECT_EQ(FloatToStr(0.5f), "0,5");
  EXPECT_EQ(FloatToStr(0.0001f), "9,99999974737875E-5");
  EXPECT_EQ(FloatToStr(128.0f), "128");
  SetDecimalSeparator(".");
}

TEST(GeneralFloatText, TheSeparatorComesFromTheUsersLocale) {
  // LC_ALL overrides the other locale variables, so the machine's own settings do not matter.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(DecimalSeparatorFromEnvironment(), ".");
  setenv("LC_ALL", "no_SUCH.locale", 1);
  EXPECT_EQ(DecimalSeparatorFromEnvironment(), ".");
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale here";
  // With the C library back on the C locale, the comma expected next has to come from the
  // environment.
  setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(DecimalSeparatorFromEnvironment(), ",");
}

TEST(GeneralFloatText, DigitsDoNotFollowTheCLibraryLocale) {
  // Qt sets the user's locale at start-up; printf would then write its
  // separator. Where a comma locale is installed, the digits stay the same.
  if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale here";
  // The C library itself would write a comma now, so the point shows that FloatToStr keeps to its
  // own separator.
  EXPECT_EQ(FloatToStr(0.1f), "0.100000001490116");
  setlocale(LC_NUMERIC, "C");
}

// A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The halves are exact in binary,
// so they are real ties.
TEST(Rounding, NearestTiesToEven) {
  const struct {
    const char* name;
    long double value;
    std::int64_t rounded;
  } cases[] = {
      {"one half ties down to 0", 0.5L, 0},
      {"1.5 ties up to 2", 1.5L, 2},
      {"-1.5 ties down to -2", -1.5L, -2},
      {"2.5 ties down to 2", 2.5L, 2},
      {"3.5 ties up to 4", 3.5L, 4},
      {"minus one half ties up to 0", -0.5L, 0},
      {"-2.5 ties up to -2", -2.5L, -2},
      {"below one half rounds down", 0.49L, 0},
      {"a tie beyond 32 bits", 4294967296.5L, 4294967296},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoundToInt64(c.value), c.rounded) << c.name << ": " << static_cast<double>(c.value);
  // 2^32 + 5 without its upper half leaves 5; 2^31 sets just the sign bit of the lower half, which
  // reads as the smallest value.
  EXPECT_EQ(Low32(4294967296 + 5), 5);
  EXPECT_EQ(Low32(2147483648), std::numeric_limits<std::int32_t>::min());
}

// Hex digits fill 32 bits that are then read as signed: $FFFFFE00 is 2^32 - 512 and gives -512.
// Leading zeros do not count toward the eight digits, so $0FFFFFFFF is accepted while $123456789
// is rejected below.
TEST(IntegerEntry, AcceptedForms) {
  const struct {
    const char* name;
    std::string text;
    std::int32_t value;
  } cases[] = {
      {"leading blanks", "   12", 12},
      {"a plus sign", "+12", 12},
      {"a minus sign", "-12", -12},
      {"a dollar prefix, lower-case digits", "$1fff", 8191},
      {"a 0x prefix", "0x1F", 31},
      {"a 0X prefix, mixed case", "0X1f", 31},
      {"an x prefix", "x1F", 31},
      {"an X prefix", "X1F", 31},
      {"nine hex digits with a leading zero", "$0FFFFFFFF", -1},
      {"eight hex digits wrap to negative", "$FFFFFE00", -512},
      {"the largest value", "2147483647", 2147483647},
      {"the smallest value", "-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"leading zeros", "0012", 12},
      {"zero", "0", 0},
      {"a sign before the dollar", "-$10", -16},
      {"reading stops at a NUL", std::string("12\0abc", 6), 12},
      {"many leading hex zeros", "$00000000000001", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.name << ": " << c.text;
}

TEST(IntegerEntry, RejectedFormsNameTheText) {
  // Blanks are accepted only in front, and a tab is not one of them. Decimal values one past
  // either end of the 32-bit range are rejected and do not wrap as hex does.
  const char* rejected[] = {"",           "12 ",         "1.5",  "$",    "$123456789",
                            " ",          "+",           "0x",   "- 12", "12G",
                            "2147483648", "-2147483649", "$12G", "1e3",  "\t12"};
  for (const char* text : rejected) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
  // Reading stops at a NUL: a text that starts with one has no digits.
  EXPECT_THROW(StrToInt(std::string("0x\0\0\0", 5)), EConvertError);
}

// The stop is added when the last character's code is above that of '.', 0x2E: '/' is 0x2F and
// gets one, '!' is 0x21 and does not. An empty text stays empty.
TEST(ErrorBox, FullStopAfterCharactersThatSortAfterIt) {
  EXPECT_EQ(ErrorBoxText("'$12G' is not a valid integer value"),
            "'$12G' is not a valid integer value.");
  EXPECT_EQ(ErrorBoxText("done."), "done.");
  EXPECT_EQ(ErrorBoxText("what!"), "what!");  // '!' sorts before '.'
  EXPECT_EQ(ErrorBoxText("(a)"), "(a)");      // so does ')'
  EXPECT_EQ(ErrorBoxText("x/"), "x/.");       // '/' sorts after it
  EXPECT_EQ(ErrorBoxText(""), "");
}

// The sign follows the rounded value: -0.004 becomes zero at two decimals and loses its minus.
// 0.125 is exact in binary, so it is a real tie and goes to the even 0.12.
TEST(FixedText, RoundedToTheDecimalsAndNeverNegativeZero) {
  const struct {
    const char* name;
    long double value;
    int decimals;
    const char* text;
  } cases[] = {
      {"whole", -33, 2, "-33.00"},         {"rounded up", 65533.349L, 2, "65533.35"},
      {"tie to even", 0.125L, 2, "0.12"},  {"tiny negative", -0.004L, 2, "0.00"},
      {"one decimal", 71.349L, 1, "71.3"}, {"negative zero", -0.0L, 1, "0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedText(c.value, c.decimals), c.text) << c.name;
  SetDecimalSeparator(",");
  EXPECT_EQ(FixedText(-1.5L, 2), "-1,50") << "the separator of the number texts";
  SetDecimalSeparator(".");
}

}  // namespace
}  // namespace brunsvoll
