/*
 * Writes numbers, names and text in the forms the report's files need: CSV fields, XML text,
 * one-line names and file names. XmlText and EscapedName walk the input by UTF-8 characters but
 * treat bad bytes differently: the first replaces them for good, the second writes them as
 * escapes, which UnescapedName turns back into the same bytes. FrameStem builds on FileSafe, whose
 * result cannot be turned back.
 */
#include "campaign/text.h"

#include <locale.h>

#include <cmath>
#include <cstdio>

#include "core/utf8_sequence.h"

namespace brunsvoll::campaign {

namespace {

// U+FFFE and U+FFFF: characters XML 1.0 does not allow.
bool IsXmlNonCharacter(std::string_view text, std::size_t i, std::size_t n) {
  return n == 3 && text.substr(i, 2) == "\xEF\xBF" &&
         (text[i + 2] == '\xBE' || text[i + 2] == '\xBF');
}

// Whether the valid character of `n` bytes at `i` is written as its bytes'
// escapes: C1 controls, the line and paragraph separators (which some readers
// take for line ends), U+FFFE and U+FFFF.
bool EscapedCharacter(std::string_view s, std::size_t i, std::size_t n) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (n == 1) return b(0) < 0x20 || b(0) == 0x7F;
  // 0xC2 followed by 0x80 to 0x9F is U+0080 to U+009F; 0xC2 0xA0, the no-break space, is left as
  // it is.
  if (n == 2) return b(0) == 0xC2 && b(1) < 0xA0;
  return (n == 3 && b(0) == 0xE2 && b(1) == 0x80 && (b(2) == 0xA8 || b(2) == 0xA9)) ||
         IsXmlNonCharacter(s, i, n);
}

void AppendByteEscape(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Decimal(long double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char buf[80];
  // uselocale changes the calling thread only. It makes the decimal point "." whatever locale the
  // program has set, and the previous locale must be put back before returning.
  const locale_t previous = uselocale(c_locale);
  std::snprintf(buf, sizeof buf, "%.*Lf", decimals, value);
  uselocale(previous);
  std::string text = buf;
  // A small negative value can round to zero: -0.04 with one decimal prints "-0.0", which becomes
  // "0.0".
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
    // A result of 0 means no valid character here, with the number of bytes to pass over in
    // invalid; that number must be at least 1, or the loop would not advance.
    const std::size_t n = Utf8CharacterAt(text, i, invalid);
    if (n == 0 || IsXmlNonCharacter(text, i, n)) {
      out += "\xEF\xBF\xBD";
      i += n == 0 ? invalid : n;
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

std::string EscapedName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    std::size_t invalid = 0;
    const std::size_t n = Utf8CharacterAt(name, i, invalid);
    const char c = name[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (n == 0 || EscapedCharacter(name, i, n)) {
      for (std::size_t k = 0; k < (n == 0 ? invalid : n); ++k)
        AppendByteEscape(out, static_cast<unsigned char>(name[i + k]));
    } else {
      out.append(name.substr(i, n));
    }
    i += n == 0 ? invalid : n;
  }
  return out;
}

// Returns false at the first broken escape, leaving in name what was read before it. `text` must
// not be a view of `name`, which is cleared first.
bool UnescapedName(std::string_view text, std::string& name) {
  name.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    const char c = text[i];
    if (c == '\\' || c == 't' || c == 'n' || c == 'r') {
      name += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : '\\';
      continue;
    }
    // i stands on the x and two digits must follow, so a text ending in "\x4" is refused; "\x41"
    // gives 4 << 4 | 1, the letter A.
    if (c != 'x' || i + 2 >= text.size()) return false;
    const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    name += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return true;
}

std::string FileSafe(std::string_view name) {
  std::string out;
  for (char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '+';
    out += keep ? c : '_';
  }
  // Keeps the result from being empty, "." or "..", or a hidden file on Unix: ".." becomes "_..".
  if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
  // Only ASCII is left by now, so the cut at 100 bytes cannot split a character.
  return out.substr(0, 100);
}

std::string FrameStem(std::size_t index, std::string_view name) {
  char digits[24];
  // The index keeps apart frames whose names FileSafe makes the same. Five digits are a minimum: 7
  // gives "00007", and 123456 stays whole.
  std::snprintf(digits, sizeof digits, "%05zu", index);
  return std::string(digits) + "-" + FileSafe(name);
}

}  // namespace brunsvoll::campaign
