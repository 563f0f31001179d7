/*
 * Turns numbers into text and integer entries back into numbers, whatever locale the process runs
 * in. FloatToStr and FixedText let snprintf make the digits under a C locale, then put in the
 * separator held in `g_decimal_separator`, so a change of separator affects only texts made later.
 * StrToInt reports bad input by throwing, while the float functions give NaN and infinities texts
 * of their own.
 */
#include "core/numtext.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace brunsvoll {
namespace {

std::string g_decimal_separator = ".";

// printf in the C locale, whatever locale the process runs in: Qt sets the
// user's locale at start-up, and the digits must not depend on it.
locale_t CLocale() {
  // Created at the first call and kept for the life of the process.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

}  // namespace

std::string IntToStr(std::int64_t value) {
  // Through unsigned so that the smallest value has a magnitude too.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Room for the longest result, the sign and 19 digits of -9223372036854775808. It is filled from
  // the end because the lowest digit comes first.
  char buf[24];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  return std::string(p, buf + sizeof buf);
}

std::string IntToHex(std::int32_t value, int width) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Unsigned, so that the shift brings in zeros and the loop ends for negative values too.
  std::uint32_t u = static_cast<std::uint32_t>(value);
  std::string text;
  do {
    text.insert(text.begin(), kDigits[u & 0xF]);
    u >>= 4;
  } while (u != 0);
  // Compared as int: a negative width then adds nothing, where as a size_t it would be huge.
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

void SetDecimalSeparator(std::string separator) { g_decimal_separator = std::move(separator); }

const std::string& DecimalSeparator() { return g_decimal_separator; }

std::string DecimalSeparatorFromEnvironment() {
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return ".";
  // Copied before freelocale, after which the returned pointer may no longer be valid.
  std::string separator = nl_langinfo_l(RADIXCHAR, user);
  freelocale(user);
  return separator.empty() ? "." : separator;
}

std::string FloatToStr(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Also catches negative zero, which compares equal to 0.
  if (value == 0) return "0";

  // "%.14Le" rounds the exact value to 15 significant digits, ties to even:
  // [-]d.ddddddddddddddde[+-]x
  char buf[64];
  // uselocale changes the calling thread only, and the previous locale is put back right after the
  // digits are made.
  locale_t previous = uselocale(CLocale());
  std::snprintf(buf, sizeof buf, "%.14Le", value);
  uselocale(previous);

  const bool negative = buf[0] == '-';
  const char* p = buf + (negative ? 1 : 0);
  std::string digits(1, *p++);
  while (*p != 'e') {
    if (*p >= '0' && *p <= '9') digits += *p;
    ++p;
  }
  // The added 1 moves the point in front of all digits: 1234.5 prints as 1.23450000000000e+03,
  // giving the digits 12345 and exponent 4.
  const int exponent = std::atoi(p + 1) + 1;  // value = 0.d1d2... x 10^exponent
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = negative ? "-" : "";
  const std::string& sep = g_decimal_separator;
  // Digits 12345 with exponent 4 give 1234.5, and with exponent -3 give 0.00012345. Digit 1 with
  // exponent 15 is padded with 14 zeros; at 16 it becomes 1E15.
  if (exponent >= -3 && exponent <= 15) {
    if (exponent >= 1) {
      const auto whole = static_cast<std::size_t>(exponent);
      if (digits.size() <= whole) {
        text += digits;
        text.append(whole - digits.size(), '0');
      } else {
        text += digits.substr(0, whole);
        text += sep;
        text += digits.substr(whole);
      }
    } else {
      text += "0";
      text += sep;
      text.append(static_cast<std::size_t>(-exponent), '0');
      text += digits;
    }
  } else {
    text += digits[0];
    if (digits.size() > 1) {
      text += sep;
      text += digits.substr(1);
    }
    text += 'E';
    // Back to the exponent of the d.ddd form, without a plus sign or padding: 0.00001 gives 1E-5.
    text += IntToStr(exponent - 1);
  }
  return text;
}

std::string FixedText(long double value, int decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buf[80];
  locale_t previous = uselocale(CLocale());
  std::snprintf(buf, sizeof buf, "%.*Lf", decimals, value);
  uselocale(previous);
  std::string text = buf;
  // -0.004 at two decimals prints as "-0.00" and loses its sign here. This must come before the
  // separator is replaced, as the test looks for '.'.
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  const auto point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, g_decimal_separator);
  return text;
}

std::int64_t RoundToInt64(long double value) {
  // llrintl rounds in the current mode, which is round-to-nearest-even: the
  // program never changes the floating-point environment.
  return llrintl(value);
}

std::int32_t StrToInt(std::string_view text) {
  const auto reject = [text]() -> EConvertError {
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) inside
    // the operator+ of a literal and a temporary string.
    std::string message = "'";
    message.append(text).append("' is not a valid integer value");
    return EConvertError(message);
  };
  // Reading ends at a NUL character.
  std::string_view s = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Refuses an entry with no digits, such as "", "-" or "$".
  if (i == s.size()) throw reject();

  std::uint32_t result = 0;
  if (hex) {
    int significant = 0;
    for (; i < s.size(); ++i) {
      const int digit = HexDigitValue(s[i]);
      if (digit < 0) throw reject();
      // Leading zeros are not counted, so "$0000000FF" is 255. A ninth significant digit is
      // refused before the shift could push bits out.
      if (significant > 0 || digit != 0) ++significant;
      if (significant > 8) throw reject();
      result = (result << 4) | static_cast<std::uint32_t>(digit);
    }
    // A hex value is a 32-bit pattern; a sign negates it modulo 2^32.
    if (negative) result = 0u - result;
    return static_cast<std::int32_t>(result);
  }

  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not. Testing
  // after each digit also keeps the 64-bit sum from overflowing on long entries.
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') throw reject();
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    if (magnitude > limit) throw reject();
  }
  result = static_cast<std::uint32_t>(magnitude);
  if (negative) result = 0u - result;
  return static_cast<std::int32_t>(result);
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Unsigned, so that the bytes of a non-ASCII last character sort after '.' as well. A message
  // ending in '!' or ')' stays as it is, while one ending in '?' gets the stop.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace brunsvoll
