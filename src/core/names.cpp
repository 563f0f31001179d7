/*
 * Converts names between bytes and UTF-16 text. DecodeName steps through the bytes with
 * Utf8CharacterAt, giving one or two units for a valid character and one escape unit for a byte
 * that starts none. EncodeName reverses this, taking a surrogate pair whole before it looks for
 * escapes.
 */
#include "core/names.h"

#include <cstdint>

#include "core/utf8_sequence.h"

namespace brunsvoll {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The code point of the valid UTF-8 character of `length` bytes at `s[i]`.
char32_t CodePoint(std::string_view s, std::size_t i, std::size_t length) {
  // Indexed by length: the lead byte keeps 7, 5, 4 or 3 bits, and each later byte adds 6. E2 82 AC
  // gives 0x2, then 0x82, then 0x20AC.
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = static_cast<unsigned char>(s[i]) & kLeadBits[length];
  for (std::size_t k = 1; k < length; ++k)
    code = code << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return code;
}

void PutUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::u16string DecodeName(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t invalid = 0;
    const std::size_t length = Utf8CharacterAt(bytes, i, invalid);
    if (length == 0) {  // each byte of an invalid sequence on its own
      text += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]));
      // Only one byte is passed, so the next is tried afresh as the start of a character.
      ++i;
      continue;
    }
    const char32_t code = CodePoint(bytes, i, length);
    if (code >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: its high bits 0x3D give D83D, its low ten bits 0x200 give
      // DE00.
      text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(code);
    }
    i += length;
  }
  return text;
}

std::string EncodeName(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // Both units of a pair are consumed here. U+1F4A9 is D83D DCA9, and its second unit read alone
    // would become the byte A9.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      PutUtf8(bytes, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xDC80 && u <= 0xDCFF) {
      bytes += static_cast<char>(u - kEscapeBase);
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      PutUtf8(bytes, 0xFFFD);
    } else {
      PutUtf8(bytes, u);
    }
  }
  return bytes;
}

}  // namespace brunsvoll
