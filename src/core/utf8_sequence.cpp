/*
 * Classifies the bytes at one position: the lead byte fixes the length and the range allowed for
 * the second byte, then the continuation bytes are checked in order.
 */
#include "core/utf8_sequence.h"

#include <cstdint>

namespace brunsvoll {

std::size_t Utf8CharacterAt(std::string_view s, std::size_t i, std::size_t& invalid) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  // This is read before any bounds check, so i must be less than s.size().
  const std::uint8_t lead = byte(i);
  invalid = 1;
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= s.size()) {
      invalid = k;
      return 0;
    }
    const std::uint8_t b = byte(i + k);
    const bool fits = k == 1 ? b >= low && b <= high : b >= 0x80 && b <= 0xBF;
    if (!fits) {
      // For E2 82 41 the loop stops at k = 2, so invalid covers E2 82 and leaves out 41, which
      // starts a character itself.
      invalid = k;
      return 0;
    }
  }
  return length;
}

}  // namespace brunsvoll
