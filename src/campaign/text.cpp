#include "campaign/text.h"

#include <locale.h>

#include <cmath>
#include <cstdio>

#include "core/utf8_sequence.h"

namespace brunsvoll::campaign {

std::string Decimal(long double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char buf[80];
  const locale_t previous = uselocale(c_locale);
  std::snprintf(buf, sizeof buf, "%.*Lf", decimals, value);
  uselocale(previous);
  std::string text = buf;
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string XmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t invalid = 0;
    const std::size_t n = Utf8CharacterAt(text, i, invalid);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += invalid;
      continue;
    }
    const char c = text[i];
    if (n > 1) {
      out.append(text.substr(i, n));
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&#39;";
    } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
      out += "\xEF\xBF\xBD";
    } else {
      out += c;
    }
    i += n;
  }
  return out;
}

std::string FileSafe(std::string_view name) {
  std::string out;
  for (char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '+';
    out += keep ? c : '_';
  }
  if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
  return out.substr(0, 100);
}

std::string FrameStem(std::size_t index, std::string_view name) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%05zu", index);
  return std::string(digits) + "-" + FileSafe(name);
}

}  // namespace brunsvoll::campaign
