// Bit strings, hex word texts and 18-bit field texts.
//
// The workbench's integer arithmetic keeps its results in 18-bit fields: bits
// 26..9 of a 32-bit word, that is the word divided by 512 (the twiddle scale)
// and cut to 18 bits. These helpers move between hex text and bit patterns.
#pragma once

#include <string>
#include <string_view>

namespace brunsvoll {

// The four-character bit string of a hex digit ("1010" for 'a' or 'A'). Any
// other character leaves `bits` as it was.
void HexDigitToBits(char digit, std::string& bits);

// The upper-case hex digit of a four-character bit string, or NUL when the
// text is not one of "0000".."1111".
char BitsToHexDigit(std::string_view bits);

// The five-digit field text of bits 26..9 of a word given as eight hex digits
// (either case): ((word >> 9) & 0x3FFFF), unsigned, zero-padded. Input that is
// not exactly eight hex digits is read as the word 0 and gives "00000".
void HexWordToField18(std::string_view word, std::string& field);

}  // namespace brunsvoll
