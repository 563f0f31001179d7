#include "fft/bits.h"

#include <gtest/gtest.h>

#include <string>

#include "core/numtext.h"
#include "fft/butterfly.h"

namespace brunsvoll {
namespace {

TEST(Field18, BitsTwentySixToNineOfTheWord) {
  const struct {
    const char* word;
    const char* field;
  } cases[] = {
      {"00000000", "00000"}, {"FFFFFFFF", "3FFFF"},  // all 18 bits set
      {"7FFFFFFF", "3FFFF"}, {"80000000", "00000"},  // bit 31 is dropped
      {"000001FF", "00000"},                         // the nine low bits are dropped
      {"00000200", "00001"},                         // bit 9 is the lowest bit kept
      {"02000000", "10000"},                         // bit 25 lands in the first digit
      {"04000000", "20000"},                         // bit 26 lands in the first digit
      {"08000000", "00000"},                         // bit 27 is dropped
      {"FFEDE091", "3F6F0"},                         // a negative product, not sign-extended
      {"ffede091", "3F6F0"},                         // lower-case input
      {"00321E6F", "0190F"}, {"00040000", "00200"},
  };
  for (const auto& c : cases) {
    std::string field = "stale";
    HexWordToField18(c.word, field);
    EXPECT_EQ(field, c.field) << c.word;
    // The arithmetic form of the butterfly core gives the same text.
    EXPECT_EQ(IntToHex(Field18(StrToInt(std::string("$") + c.word)), 5), c.field) << c.word;
  }
}

TEST(Field18, InputThatIsNotEightHexDigitsReadsAsTheWordZero) {
  for (const char* word :
       {"", "0000020", "000002000", "0000020G", " 0000200", "0x000200", "FFFFFFF-", "FFFFFFFFF"}) {
    std::string field = "3FFFF";
    HexWordToField18(word, field);
    EXPECT_EQ(field, "00000") << '"' << word << '"';
  }
}

TEST(BitStrings, HexDigitToBits) {
  const struct {
    char digit;
    const char* before;
    const char* after;
  } cases[] = {
      {'0', "1111", "0000"},
      {'5', "", "0101"},
      {'9', "", "1001"},
      {'a', "", "1010"},
      {'A', "0101", "1010"},
      {'f', "", "1111"},
      {'F', "", "1111"},
      // Not a hex digit: the variable keeps what it held, whatever it was.
      {'G', "0101", "0101"},
      {'g', "0101", "0101"},
      {'x', "0101", "0101"},
      {' ', "0101", "0101"},
      {'/', "0101", "0101"},
      {':', "0101", "0101"},
      {'@', "0101", "0101"},
      {'`', "0101", "0101"},
      {'\0', "0101", "0101"},
      {'\xC3', "0101", "0101"},
      {'G', "", ""},
      {'G', "not bits", "not bits"},
  };
  for (const auto& c : cases) {
    std::string bits = c.before;
    HexDigitToBits(c.digit, bits);
    EXPECT_EQ(bits, c.after) << "digit " << int(c.digit);
  }
}

TEST(BitStrings, BitsToHexDigit) {
  const struct {
    std::string bits;
    char digit;
  } cases[] = {
      {"0000", '0'},
      {"0001", '1'},
      {"1001", '9'},
      {"1010", 'A'},
      {"1111", 'F'},
      // No match gives NUL: wrong length, a blank, other characters, empty.
      {"101", '\0'},
      {"00000", '\0'},
      {"10 1", '\0'},
      {"", '\0'},
      {"0002", '\0'},
      {"1111 ", '\0'},
      {" 111", '\0'},
      {std::string("000\0", 4), '\0'},
  };
  for (const auto& c : cases) EXPECT_EQ(BitsToHexDigit(c.bits), c.digit) << '"' << c.bits << '"';
}

TEST(BitStrings, EveryDigitRoundTripsInEitherCase) {
  const std::string upper = "0123456789ABCDEF";
  const std::string lower = "0123456789abcdef";
  for (int value = 0; value < 16; ++value) {
    std::string bits;
    HexDigitToBits(lower[value], bits);
    ASSERT_EQ(bits.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bits[i], (value >> (3 - i)) & 1 ? '1' : '0') << value;
    std::string from_upper;
    HexDigitToBits(upper[value], from_upper);
    EXPECT_EQ(from_upper, bits);
    EXPECT_EQ(BitsToHexDigit(bits), upper[value]);
  }
}

}  // namespace
}  // namespace brunsvoll
