/*
 * Checks and repairs UTF-8 and converts between byte and UTF-16 columns. RepairedUtf8 does the one
 * scan that decides validity, and the other two checks rest on it. The column functions tell
 * characters apart by their lead bytes alone, so they rely on text that is already valid.
 */
#include "log/utf8.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/utf8_sequence.h"

namespace brunsvoll {
namespace {

bool IsAscii(std::string_view s) {
  for (const char c : s)
    if (static_cast<std::uint8_t>(c) >= 0x80) return false;
  return true;
}

}  // namespace

bool IsValidUtf8(std::string_view text) { return !RepairedUtf8(text); }

std::optional<std::string> RepairedUtf8(std::string_view text) {
  std::optional<std::string> out;  // made at the first invalid byte
  std::size_t bad = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (!out) {  // ASCII eight bytes at a time, while nothing is repaired
      std::uint64_t word = 0;
      // The length test comes before the copy, so no byte past the end is read; the mask finds any
      // byte from 0x80 on.
      while (i + 8 <= text.size() && (std::memcpy(&word, text.data() + i, 8), true) &&
             (word & 0x8080808080808080u) == 0)
        i += 8;
      if (i == text.size()) break;
    }
    const std::size_t n =
        static_cast<std::uint8_t>(text[i]) < 0x80 ? 1 : Utf8CharacterAt(text, i, bad);
    if (n > 0) {
      if (out) out->append(text.substr(i, n));
      i += n;
      continue;
    }
    if (!out) {
      out.emplace();
      out->reserve(text.size() + 8);
      // Everything before the first invalid byte was skipped uncopied and is caught up here; from
      // now on each character is appended singly.
      out->append(text.substr(0, i));
    }
    out->append("\xEF\xBF\xBD");
    i += bad;
  }
  return out;
}

std::string ValidUtf8(std::string_view text) {
  std::optional<std::string> repaired = RepairedUtf8(text);
  return repaired ? std::move(*repaired) : std::string(text);
}

std::size_t Utf16Length(std::string_view text) {
  std::size_t length = 0;
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    // A lead byte from 0xF0 on begins a character beyond U+FFFF, which takes two UTF-16 units.
    if (!IsUtf8Continuation(c)) length += b >= 0xF0 ? 2 : 1;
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
    // A character that does not fit whole ends the walk: in "a" followed by U+1F600, column 2
    // gives byte 1 and column 3 gives byte 5.
    if (units + width > column) break;
    units += width;
    ++i;
    while (i < text.size() && IsUtf8Continuation(text[i])) ++i;
  }
  return i;
}

std::size_t Utf16Column(std::string_view text, std::size_t column) {
  if (column > text.size()) column = text.size();
  while (column > 0 && column < text.size() && IsUtf8Continuation(text[column])) --column;
  // The column was moved to a character's start first, since a lead byte left in the cut would
  // count as a whole character.
  return Utf16Length(text.substr(0, column));
}

std::size_t PreviousCharacter(std::string_view text, std::size_t column) {
  if (column > text.size()) column = text.size();
  if (column == 0) return 0;
  --column;
  while (column > 0 && IsUtf8Continuation(text[column])) --column;
  return column;
}

}  // namespace brunsvoll
