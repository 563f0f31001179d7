// UTF-8 as the log stores it, and the columns a view counts in UTF-16.
//
// The log holds valid UTF-8 only; text that arrives with invalid bytes has
// each maximal invalid sequence replaced by U+FFFD, as a text widget decodes
// it. A view that lays lines out in UTF-16 maps its columns to the store's
// byte columns with the two functions below.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brunsvoll {

// True when `text` is valid UTF-8 (no overlong form, no surrogate, nothing
// beyond U+10FFFF).
bool IsValidUtf8(std::string_view text);

// `text` with every maximal invalid sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);
// The same in one pass, or nothing when `text` is valid as it is.
std::optional<std::string> RepairedUtf8(std::string_view text);

// The UTF-16 length of valid UTF-8 text.
std::size_t Utf16Length(std::string_view text);

// The byte column of UTF-16 column `column` in valid UTF-8 `text`: a column
// inside a character (between the halves of a surrogate pair) rounds down
// to the character's start; a column beyond the end gives the end.
std::size_t ByteColumn(std::string_view text, std::size_t column);

// The UTF-16 column of byte column `column` in valid UTF-8 `text`; a byte
// column inside a character gives that character's column.
std::size_t Utf16Column(std::string_view text, std::size_t column);

// The start of the character before byte column `column` (0 at the start).
std::size_t PreviousCharacter(std::string_view text, std::size_t column);

}  // namespace brunsvoll
