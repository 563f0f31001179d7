#include "log/utf8.h"

#include <cstdint>

#include "core/utf8_sequence.h"

namespace brunsvoll {
namespace {

bool IsAscii(std::string_view s) {
  for (const char c : s)
    if (static_cast<std::uint8_t>(c) >= 0x80) return false;
  return true;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = Utf8CharacterAt(text, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ValidUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t bad = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8CharacterAt(text, i, bad);
    if (n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += bad;
    }
  }
  return out;
}

std::size_t Utf16Length(std::string_view text) {
  std::size_t length = 0;
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if ((b & 0xC0) != 0x80) length += b >= 0xF0 ? 2 : 1;
  }
  return length;
}

std::size_t ByteColumn(std::string_view text, std::size_t column) {
  if (column >= text.size() && IsAscii(text)) return text.size();
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    const std::size_t width = b >= 0xF0 ? 2 : 1;
    if (units + width > column) break;
    units += width;
    ++i;
    while (i < text.size() && (static_cast<std::uint8_t>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::size_t Utf16Column(std::string_view text, std::size_t column) {
  if (column > text.size()) column = text.size();
  while (column > 0 && column < text.size() &&
         (static_cast<std::uint8_t>(text[column]) & 0xC0) == 0x80)
    --column;
  return Utf16Length(text.substr(0, column));
}

std::size_t PreviousCharacter(std::string_view text, std::size_t column) {
  if (column > text.size()) column = text.size();
  if (column == 0) return 0;
  --column;
  while (column > 0 && (static_cast<std::uint8_t>(text[column]) & 0xC0) == 0x80) --column;
  return column;
}

}  // namespace brunsvoll
