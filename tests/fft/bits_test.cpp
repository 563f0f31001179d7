/*
 * Checks, through tables of inputs and expected texts, how an 18-bit field is cut out of a 32-bit
 * hex word and how one hex digit converts to and from four characters of 0 and 1. The field is
 * worked out twice, from the text and from the integer, and both must give the same five digits.
 * The two digit conversions answer bad input differently: one leaves its output variable alone,
 * the other returns NUL. The last test ties both directions together over the sixteen digits.
 */
#include "fft/bits.h"

#include <gtest/gtest.h>

#include <string>

#include "core/numtext.h"
#include "fft/butterfly.h"

namespace brunsvoll {
namespace {

// The expected field is (word >> 9) & 3FFFF. For FFEDE091, dropping bits 31 to 27 leaves 07EDE091,
// and shifting that right by nine gives 3F6F0.
TEST(Field18, BitsTwentySixToNineOfTheWord) {
  const struct {
    const char* name;
    const char* word;
    const char* field;
  } cases[] = {
      {"zero", "00000000", "00000"},
      {"all 18 bits set", "FFFFFFFF", "3FFFF"},
      {"all 18 bits set, bit 31 clear", "7FFFFFFF", "3FFFF"},
      {"bit 31 is dropped", "80000000", "00000"},
      {"the nine low bits are dropped", "000001FF", "00000"},
      {"bit 9 is the lowest bit kept", "00000200", "00001"},
      {"bit 25 lands in the first digit", "02000000", "10000"},
      {"bit 26 lands in the first digit", "04000000", "20000"},
      {"bit 27 is dropped", "08000000", "00000"},
      {"a negative product, not sign-extended", "FFEDE091", "3F6F0"},
      {"lower-case input", "ffede091", "3F6F0"},
      {"a positive product", "00321E6F", "0190F"},
      {"bit 18 lands in the third digit", "00040000", "00200"},
  };
  for (const auto& c : cases) {
    // Text already in the variable must be replaced, not appended to.
    std::string field = "stale";
    HexWordToField18(c.word, field);
    EXPECT_EQ(field, c.field) << c.name << ": " << c.word;
    // The arithmetic form of the butterfly core gives the same text.
    EXPECT_EQ(IntToHex(Field18(StrToInt(std::string("$") + c.word)), 5), c.field)
        << c.name << ": " << c.word;
  }
}

TEST(Field18, InputThatIsNotEightHexDigitsReadsAsTheWordZero) {
  for (const char* word :
       {"", "0000020", "000002000", "0000020G", " 0000200", "0x000200", "FFFFFFF-", "FFFFFFFFF"}) {
    // Starting from all bits set proves that the zero is written and not left over. The words are
    // too short, too long, or eight characters with one that is no hex digit.
    std::string field = "3FFFF";
    HexWordToField18(word, field);
    EXPECT_EQ(field, "00000") << '"' << word << '"';
  }
}

TEST(BitStrings, HexDigitToBits) {
  const struct {
    const char* name;
    char digit;
    const char* before;
    const char* after;
  } cases[] = {
      {"zero replaces what was there", '0', "1111", "0000"},
      {"a decimal digit", '5', "", "0101"},
      {"the largest decimal digit", '9', "", "1001"},
      {"lower-case a", 'a', "", "1010"},
      {"upper-case A replaces what was there", 'A', "0101", "1010"},
      {"lower-case f", 'f', "", "1111"},
      {"upper-case F", 'F', "", "1111"},
      // Not a hex digit: the variable keeps what it held, whatever it was.
      {"upper-case G", 'G', "0101", "0101"},
      {"lower-case g", 'g', "0101", "0101"},
      {"x", 'x', "0101", "0101"},
      {"a blank", ' ', "0101", "0101"},
      {"the character before 0", '/', "0101", "0101"},
      {"the character after 9", ':', "0101", "0101"},
      {"the character before A", '@', "0101", "0101"},
      {"the character before a", '`', "0101", "0101"},
      {"NUL", '\0', "0101", "0101"},
      {"a byte above 127", '\xC3', "0101", "0101"},
      {"an empty variable stays empty", 'G', "", ""},
      {"a variable that holds no bits", 'G', "not bits", "not bits"},
  };
  for (const auto& c : cases) {
    std::string bits = c.before;
    HexDigitToBits(c.digit, bits);
    // The digit is printed as a number because NUL and bytes above 127 would not be readable in
    // the failure message.
    EXPECT_EQ(bits, c.after) << c.name << ": digit " << int(c.digit);
  }
}

TEST(BitStrings, BitsToHexDigit) {
  const struct {
    const char* name;
    // This is a std::string, not a const char*, so that the case with a NUL inside keeps its
    // length of four.
    std::string bits;
    char digit;
  } cases[] = {
      {"zero", "0000", '0'},
      {"one", "0001", '1'},
      {"nine", "1001", '9'},
      {"ten is upper-case A", "1010", 'A'},
      {"fifteen is upper-case F", "1111", 'F'},
      // No match gives NUL: wrong length, a blank, other characters, empty.
      {"three bits", "101", '\0'},
      {"five bits", "00000", '\0'},
      {"a blank inside", "10 1", '\0'},
      {"empty", "", '\0'},
      {"a digit other than 0 or 1", "0002", '\0'},
      {"a trailing blank", "1111 ", '\0'},
      {"a leading blank", " 111", '\0'},
      {"a NUL inside", std::string("000\0", 4), '\0'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BitsToHexDigit(c.bits), c.digit) << c.name << ": \"" << c.bits << '"';
}

TEST(BitStrings, EveryDigitRoundTripsInEitherCase) {
  const std::string upper = "0123456789ABCDEF";
  const std::string lower = "0123456789abcdef";
  for (int value = 0; value < 16; ++value) {
    // It starts empty because a rejected digit leaves the variable unchanged; the size check then
    // stops the test before bits[i] is read.
    std::string bits;
    HexDigitToBits(lower[value], bits);
    ASSERT_EQ(bits.size(), 4u);
    // The highest bit comes first: value 10 gives 1010, with i = 0 looking at bit 3.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bits[i], (value >> (3 - i)) & 1 ? '1' : '0') << value;
    std::string from_upper;
    HexDigitToBits(upper[value], from_upper);
    EXPECT_EQ(from_upper, bits);
    EXPECT_EQ(BitsToHexDigit(bits), upper[value]);
  }
}

}  // namespace
}  // namespace brunsvoll
