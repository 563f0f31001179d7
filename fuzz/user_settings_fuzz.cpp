// The settings file's texts as the desktop program reads them: any texts by
// any keys give values that write back to texts which read again to the
// same values with nothing ignored; each key is either read or named as
// ignored; and the tolerance, the acquisition interval and the places are
// accepted exactly when a second, plain reading of their rules accepts them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/user_settings.h"
#include "fuzz/check.h"

namespace {

using brunsvoll::SettingsTexts;
using brunsvoll::UserSettings;

// A decimal integer the second way: an optional '-', 1 to 10 digits.
FUZZ_HARNESS bool PlainInteger(std::string_view t, long long low, long long high) {
  std::size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
  if (t.size() == i || t.size() - i > 10) return false;
  long long v = 0;
  for (std::size_t k = i; k < t.size(); ++k) {
    if (t[k] < '0' || t[k] > '9') return false;
    v = v * 10 + (t[k] - '0');
  }
  if (i == 1) v = -v;
  return v >= low && v <= high;
}

FUZZ_HARNESS bool PlainPlace(std::string_view t) {
  const std::size_t blank = t.find(' ');
  return blank != t.npos && PlainInteger(t.substr(0, blank), -100000, 100000) &&
         PlainInteger(t.substr(blank + 1), -100000, 100000);
}

// The input as lines "KEY=TEXT"; a key is taken from the known ones by its
// first byte when it is a single byte.
FUZZ_HARNESS SettingsTexts Texts(std::string_view data) {
  const std::vector<std::string> keys = brunsvoll::UserSettingsKeys();
  SettingsTexts texts;
  while (!data.empty()) {
    const std::size_t end = data.find('\n');
    const std::string_view line = data.substr(0, end);
    data = end == data.npos ? std::string_view() : data.substr(end + 1);
    const std::size_t equals = line.find('=');
    if (equals == line.npos) continue;
    std::string key(line.substr(0, equals));
    if (key.size() == 1) key = keys[static_cast<unsigned char>(key[0]) % keys.size()];
    texts[key] = std::string(line.substr(equals + 1));
  }
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const SettingsTexts texts = Texts(std::string_view(reinterpret_cast<const char*>(bytes), size));
  const brunsvoll::SettingsReading reading = brunsvoll::ReadUserSettings(texts);
  const SettingsTexts written = brunsvoll::UserSettingsTexts(reading.settings);
  for (const std::string& key : brunsvoll::UserSettingsKeys()) {
    const bool given = texts.count(key) != 0;
    const bool ignored =
        std::find(reading.ignored.begin(), reading.ignored.end(), key) != reading.ignored.end();
    const bool read = written.count(key) != 0;
    FUZZ_CHECK(given == (ignored || read) && !(ignored && read), key);
    if (!given) continue;
    const std::string& text = texts.at(key);
    if (key == "Check/tolerance") FUZZ_CHECK(read == PlainInteger(text, 0, 2147483647), text);
    if (key == "Acquisition/interval") FUZZ_CHECK(read == PlainInteger(text, 20, 1000), text);
    if (key == "Windows/main" || key == "Windows/graph") FUZZ_CHECK(read == PlainPlace(text), text);
    if (read && (key == "Port/name" || key == "Campaign/history" || key.rfind("Files/", 0) == 0))
      FUZZ_CHECK(written.at(key) == text, "a name is kept as it is");
  }
  const brunsvoll::SettingsReading again = brunsvoll::ReadUserSettings(written);
  FUZZ_CHECK(again.ignored.empty(), "what was written reads without a fault");
  FUZZ_CHECK(again.settings == reading.settings, "and to the same values");
  return 0;
}
