/*
 * Translates between hex digits and bit strings through one table of sixteen patterns, indexed by
 * the digit's value. The 18-bit field is cut out of the word's 32-character bit string by
 * position, without integer arithmetic.
 */
#include "fft/bits.h"

#include "core/numtext.h"

namespace brunsvoll {
namespace {

constexpr const char* kBitStrings[16] = {"0000", "0001", "0010", "0011", "0100", "0101",
                                         "0110", "0111", "1000", "1001", "1010", "1011",
                                         "1100", "1101", "1110", "1111"};

}  // namespace

void HexDigitToBits(char digit, std::string& bits) {
  const int value = HexDigitValue(digit);
  if (value >= 0) bits = kBitStrings[value];
}

char BitsToHexDigit(std::string_view bits) {
  for (int value = 0; value < 16; ++value)
    if (bits == kBitStrings[value])
      return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10);
  return '\0';
}

void HexWordToField18(std::string_view word, std::string& field) {
  bool valid = word.size() == 8;
  for (char c : word) valid = valid && HexDigitValue(c) >= 0;
  std::string bit_string;
  if (valid) {
    std::string work;
    for (char c : word) {
      HexDigitToBits(c, work);
      bit_string += work;
    }
  } else {
    bit_string.assign(32, '0');
  }
  // bit_string[p - 1] holds word bit 32 - p.
  field.clear();
  // Bits 26 and 25 sit at offsets 5 and 6; the two zeros pad them to a full digit, so this digit
  // is at most 3. The word 00000200 has only bit 9 set, at offset 22, the last character of the
  // group from 19, and gives 00001.
  field += BitsToHexDigit("00" + bit_string.substr(5, 2));
  for (std::size_t start : {7u, 11u, 15u, 19u})
    field += BitsToHexDigit(bit_string.substr(start, 4));
}

}  // namespace brunsvoll
