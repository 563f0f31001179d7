// Which bytes start a valid UTF-8 character: the one rule both the log's
// text and the name mapping read bytes by.
#pragma once

#include <cstddef>
#include <string_view>

namespace brunsvoll {

// The length of the valid UTF-8 character that starts at `s[i]` (no
// overlong form, no encoded surrogate, nothing beyond U+10FFFF), or 0 when
// the bytes there start none. `invalid` is then the length of the maximal
// invalid sequence at `i` (at least 1): what a decoder that puts one U+FFFD
// for each such sequence skips.
std::size_t Utf8CharacterAt(std::string_view s, std::size_t i, std::size_t& invalid);

// True for a byte that continues a character (10xxxxxx): a column there lies
// inside a character, not at its start.
constexpr bool IsUtf8Continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace brunsvoll
