/*
 * Turns line settings into texts and the KEY=VALUE words back into settings. The texts come from
 * arrays indexed by an enum's number, so each array must keep the order of the enumerators, and
 * the settings passed in must already be valid, since the functions that build the texts don't
 * check them. Reading goes word by word through ApplyWord, with ParseBaud and the word tables
 * deciding what fits.
 */
#include "core/line_settings.h"

namespace brunsvoll {
namespace {

// Both LineSettingsWords and ApplyWord use these tables, so that a word written is a word that can
// be read back.
constexpr std::string_view kParityWords[] = {"none", "odd", "even"};
constexpr std::string_view kFlowWords[] = {"none", "rtscts", "xonxoff"};

// The place of the matching word becomes the enumerator: "even" is at 2 in kParityWords, which is
// Parity::kEven. The match is exact, case included.
template <class Enum, std::size_t N>
std::optional<Enum> EnumOf(std::string_view word, const std::string_view (&words)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (words[i] == word) return static_cast<Enum>(i);
  return std::nullopt;
}

// One KEY=VALUE word applied to `s`; false when it does not fit.
bool ApplyWord(std::string_view word, LineSettings& s) {
  // Split at the first '='; a second one stays in the value and makes it fail.
  const std::size_t equals = word.find('=');
  if (equals == word.npos) return false;
  const std::string_view key = word.substr(0, equals);
  const std::string_view value = word.substr(equals + 1);
  if (key == "baud") {
    const auto baud = ParseBaud(value);
    if (baud) s.baud = *baud;
    return baud.has_value();
  }
  if (key == "data" || key == "stop") {
    // Compared as characters, '5'..'8' or '1'..'2'. The size test comes first because an empty
    // value has no value[0].
    const char low = key == "data" ? '5' : '1', high = key == "data" ? '8' : '2';
    if (value.size() != 1 || value[0] < low || value[0] > high) return false;
    (key == "data" ? s.data_bits : s.stop_bits) = value[0] - '0';
    return true;
  }
  if (key == "parity") {
    const auto parity = EnumOf<Parity>(value, kParityWords);
    if (parity) s.parity = *parity;
    return parity.has_value();
  }
  if (key == "flow") {
    const auto flow = EnumOf<FlowControl>(value, kFlowWords);
    if (flow) s.flow = *flow;
    return flow.has_value();
  }
  return false;
}

}  // namespace

std::optional<std::uint32_t> ParseBaud(std::string_view text) {
  // Seven digits are enough for kMaxBaud and keep the sum below at 9999999 at most, well within 32
  // bits. Leading zeros count: "0009600" gives 9600, "00009600" is refused.
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != text.npos)
    return std::nullopt;
  std::uint32_t baud = 0;
  for (const char c : text) baud = baud * 10 + static_cast<std::uint32_t>(c - '0');
  if (baud < kMinBaud || baud > kMaxBaud) return std::nullopt;
  return baud;
}

// The enums are checked as numbers because a cast can give them a value without an enumerator,
// which would index past the three-entry arrays.
bool IsValid(const LineSettings& s) {
  return s.baud >= kMinBaud && s.baud <= kMaxBaud && s.data_bits >= 5 && s.data_bits <= 8 &&
         (s.stop_bits == 1 || s.stop_bits == 2) && static_cast<int>(s.parity) >= 0 &&
         static_cast<int>(s.parity) <= 2 && static_cast<int>(s.flow) >= 0 &&
         static_cast<int>(s.flow) <= 2;
}

std::string DescribeLineSettings(const LineSettings& s) {
  static constexpr const char* kParity[] = {"no parity", "odd parity", "even parity"};
  static constexpr const char* kFlow[] = {"no flow control", "RTS/CTS flow control",
                                          "XON/XOFF flow control"};
  return std::to_string(s.baud) + " baud, " + std::to_string(s.data_bits) + " data bits, " +
         kParity[static_cast<int>(s.parity)] + ", " + std::to_string(s.stop_bits) +
         (s.stop_bits == 1 ? " stop bit, " : " stop bits, ") + kFlow[static_cast<int>(s.flow)];
}

std::string ShortLineSettings(const LineSettings& s) {
  static constexpr char kParity[] = {'N', 'O', 'E'};
  static constexpr const char* kFlow[] = {"", " RTS/CTS", " XON/XOFF"};
  return std::to_string(s.baud) + " " + std::to_string(s.data_bits) +
         kParity[static_cast<int>(s.parity)] + std::to_string(s.stop_bits) +
         kFlow[static_cast<int>(s.flow)];
}

std::string OpenPortText(std::string_view name, const LineSettings& settings) {
  return std::string(name) + " \xC2\xB7 " + ShortLineSettings(settings);  // U+00B7, in UTF-8
}

std::string LineSettingsWords(const LineSettings& s) {
  return "baud=" + std::to_string(s.baud) + " data=" + std::to_string(s.data_bits) +
         " parity=" + std::string(kParityWords[static_cast<int>(s.parity)]) +
         " stop=" + std::to_string(s.stop_bits) +
         " flow=" + std::string(kFlowWords[static_cast<int>(s.flow)]);
}

bool ApplyLineSettingsWords(std::string_view words, LineSettings& settings, std::string& error) {
  // Work on a copy, so that a bad third word does not leave the first two applied.
  LineSettings s = settings;
  while (!words.empty()) {
    // Without a blank, substr takes the rest and the loop ends after this word. A leading or
    // doubled blank gives an empty word, which is refused for want of '='; a single trailing blank
    // is accepted. When a key is repeated, the last one counts.
    const std::size_t blank = words.find(' ');
    const std::string_view word = words.substr(0, blank);
    words = blank == words.npos ? std::string_view() : words.substr(blank + 1);
    if (!ApplyWord(word, s)) {
      error = "not a port setting: '" + std::string(word) + "' (baud=" + std::to_string(kMinBaud) +
              ".." + std::to_string(kMaxBaud) +
              ", data=5..8, parity=none|odd|even, stop=1|2, flow=none|rtscts|xonxoff)";
      return false;
    }
  }
  settings = s;
  return true;
}

}  // namespace brunsvoll
