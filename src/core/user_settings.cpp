/*
 * Turns remembered values into texts by key and back, driven by one table that pairs each key with
 * a kind holding a pointer to a member of UserSettings. ReadUserSettings and UserSettingsTexts
 * walk that table, while Read and Write visit the row's kind to pick its parser or formatter. A
 * text that doesn't fit leaves its member absent and has its key reported, and the remaining rows
 * are still read.
 */
#include "core/user_settings.h"

#include <limits>
#include <type_traits>
#include <variant>

namespace brunsvoll {
namespace {

// A decimal integer: an optional '-', then 1 to 10 digits, within [low, high].
std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t low,
                                         std::int64_t high) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // Ten digits are enough for the int32 maximum, 2147483647, and give at most 9999999999, so the
  // int64 sum below can't overflow. Leading zeros count towards the ten, and a lone "-" is refused
  // because nothing is left after it.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != text.npos)
    return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  if (negative) value = -value;
  if (value < low || value > high) return std::nullopt;
  return value;
}

bool IsText(std::string_view text) {
  // The limit counts bytes, not characters. An empty text passes, which the campaign history needs
  // to remember "none".
  return text.size() <= kMaxSettingBytes && text.find('\0') == text.npos;
}

// Each kind of value, with its text and its check.
struct Text {
  std::optional<std::string> UserSettings::*member;
  bool absolute_path = false;
};
struct Line {
  std::optional<LineSettings> UserSettings::*member;
};
// Both bounds are inclusive and are themselves int32, so a parsed value that lies within them is
// narrowed without loss.
struct Integer {
  std::optional<std::int32_t> UserSettings::*member;
  std::int32_t low, high;
};
struct Place {
  std::optional<WindowPlace> UserSettings::*member;
};
struct Size {
  std::optional<WindowSize> UserSettings::*member;
};
using Kind = std::variant<Text, Line, Integer, Place, Size>;

// Stored texts are found by the key alone, so after a key is renamed here a value kept under the
// old one is no longer read.
struct Field {
  const char* key;
  Kind kind;
};

// The field table: one row per remembered value.
const Field kFields[] = {
    {"Port/name", Text{&UserSettings::port}},
    {"Port/settings", Line{&UserSettings::line}},
    {"Files/script", Text{&UserSettings::script}},
    {"Files/binary", Text{&UserSettings::binary}},
    {"Files/folder", Text{&UserSettings::folder, true}},
    {"Check/tolerance",
     Integer{&UserSettings::tolerance, 0, std::numeric_limits<std::int32_t>::max()}},
    {"Acquisition/interval", Integer{&UserSettings::interval, kKeptIntervalLow, kKeptIntervalHigh}},
    {"Windows/main", Place{&UserSettings::main_window}},
    {"Windows/graph", Place{&UserSettings::graph_window}},
    {"Campaign/history", Text{&UserSettings::campaign_history}},
    {"Windows/campaign", Size{&UserSettings::campaign_window}},
};

// Reads `text` into the field's member; false when it does not fit.
bool Read(const Kind& kind, std::string_view text, UserSettings& s) {
  // Each branch assigns the member only after its text has passed, so a refusal leaves s
  // untouched. The last branch takes whichever kind isn't named above it, so a new kind needs a
  // branch of its own here and in Write.
  return std::visit(
      [&](const auto& f) {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, Text>) {
          if (!IsText(text) || (f.absolute_path && (text.empty() || text.front() != '/')))
            return false;
          s.*f.member = std::string(text);
        } else if constexpr (std::is_same_v<F, Line>) {
          LineSettings line;
          std::string error;
          // The words go into a local value first, so nothing of a refused text reaches s.
          if (text.empty() || !ApplyLineSettingsWords(text, line, error)) return false;
          s.*f.member = line;
        } else if constexpr (std::is_same_v<F, Integer>) {
          const auto value = ParseInteger(text, f.low, f.high);
          if (!value) return false;
          s.*f.member = static_cast<std::int32_t>(*value);
        } else if constexpr (std::is_same_v<F, Place>) {
          const auto place = ParsePlace(text);
          if (!place) return false;
          s.*f.member = *place;
        } else {
          const auto size = ParseSize(text);
          if (!size) return false;
          s.*f.member = *size;
        }
        return true;
      },
      kind);
}

// The member's text, when it is present.
std::optional<std::string> Write(const Kind& kind, const UserSettings& s) {
  return std::visit(
      [&](const auto& f) -> std::optional<std::string> {
        using F = std::decay_t<decltype(f)>;
        const auto& value = s.*f.member;
        // An absent value gives no text, so its key is missing from the map; a present but empty
        // string still gives an empty text.
        if (!value) return std::nullopt;
        if constexpr (std::is_same_v<F, Text>)
          return *value;
        else if constexpr (std::is_same_v<F, Line>)
          return LineSettingsWords(*value);
        else if constexpr (std::is_same_v<F, Integer>)
          return std::to_string(*value);
        else if constexpr (std::is_same_v<F, Place>)
          return PlaceText(*value);
        else
          return SizeText(*value);
      },
      kind);
}

}  // namespace

std::vector<std::string> UserSettingsKeys() {
  std::vector<std::string> keys;
  for (const Field& f : kFields) keys.emplace_back(f.key);
  return keys;
}

SettingsReading ReadUserSettings(const SettingsTexts& texts) {
  SettingsReading reading;
  for (const Field& f : kFields) {
    const auto found = texts.find(f.key);
    if (found == texts.end()) continue;
    if (!Read(f.kind, found->second, reading.settings)) reading.ignored.emplace_back(f.key);
  }
  return reading;
}

SettingsTexts UserSettingsTexts(const UserSettings& settings) {
  SettingsTexts texts;
  for (const Field& f : kFields)
    if (auto text = Write(f.kind, settings)) texts.emplace(f.key, std::move(*text));
  return texts;
}

std::string PlaceText(const WindowPlace& place) {
  return std::to_string(place.left) + " " + std::to_string(place.top);
}

std::optional<WindowPlace> ParsePlace(std::string_view text) {
  const std::size_t blank = text.find(' ');
  if (blank == text.npos) return std::nullopt;
  // "-5 20" is split at the first blank, position 2, into "-5" and "20". With two blanks the
  // second part would start with a blank, which is no digit, so the whole text is refused.
  const auto left = ParseInteger(text.substr(0, blank), -kMaxPlace, kMaxPlace);
  const auto top = ParseInteger(text.substr(blank + 1), -kMaxPlace, kMaxPlace);
  if (!left || !top) return std::nullopt;
  return WindowPlace{static_cast<int>(*left), static_cast<int>(*top)};
}

std::string SizeText(const WindowSize& size) {
  return std::to_string(size.width) + " " + std::to_string(size.height);
}

std::optional<WindowSize> ParseSize(std::string_view text) {
  const std::size_t blank = text.find(' ');
  if (blank == text.npos) return std::nullopt;
  // Unlike a place, a size can't be zero or negative: "0 700" is refused.
  const auto width = ParseInteger(text.substr(0, blank), 1, kMaxPlace);
  const auto height = ParseInteger(text.substr(blank + 1), 1, kMaxPlace);
  if (!width || !height) return std::nullopt;
  return WindowSize{static_cast<int>(*width), static_cast<int>(*height)};
}

}  // namespace brunsvoll
