// Number texts, rounding and integer entry: the rules every listing, status
// line and plot of the workbench uses to turn numbers into text and back.
//
// Arithmetic contract: real values arrive as `long double` (x87 extended,
// 64-bit significand). A `float` passed in widens exactly, so the text shows
// the stored single-precision value (a stored 0.1 prints as 0.100000001490116).
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the workbench needs the x87 80-bit long double");

namespace brunsvoll {

// The conversion error of the integer entry parser. Thrown out of a handler,
// it ends that handler and is shown in the standard error box.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& message)
      : std::runtime_error(message), message_(message) {}
  // The whole text, also where the entry held a NUL (what() ends there).
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// The value of a hex digit, either case ("0".."9", "A".."F", "a".."f"), or
// -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Plain decimal, a leading minus for negative values.
std::string IntToStr(std::int64_t value);

// The 32-bit value read as unsigned, upper-case hex, zero-padded to at least
// `width` digits: -25 at width 5 is FFFFFFE7, 512 at width 5 is 00200.
std::string IntToHex(std::int32_t value, int width);

// General float text: 15 significant digits of the exact value, rounded to
// nearest with ties to even, trailing zeros dropped; fixed notation for
// decimal exponents -3..15, otherwise d.dddE-x. Zero is "0", never signed.
std::string FloatToStr(long double value);

// The decimal separator of FloatToStr. Read once at start-up from the user's
// locale; "." until then.
void SetDecimalSeparator(std::string separator);
const std::string& DecimalSeparator();
// The LC_NUMERIC decimal separator of the environment (LC_ALL, LC_NUMERIC,
// LANG), or "." when that locale is unknown.
std::string DecimalSeparatorFromEnvironment();

// Fixed-point text: `decimals` digits after the decimal separator, rounded
// to nearest; never "-0.00".
std::string FixedText(long double value, int decimals);

// Nearest integer, ties to even (2.5 -> 2, -0.5 -> 0), as a 64-bit value.
std::int64_t RoundToInt64(long double value);

// The low 32 bits of a 64-bit value, as stored into a 32-bit integer.
constexpr std::int32_t Low32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The integer entry parser: leading blanks, one sign, then decimal digits or
// a "$", "x", "X", "0x", "0X" prefix and one to eight significant hex digits
// read as 32-bit two's complement. Reading ends at the end of the text or at
// a NUL. Anything else throws EConvertError
// "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// The text of the standard error box: a full stop is appended when the last
// character sorts after '.' in character code.
std::string ErrorBoxText(std::string_view message);

}  // namespace brunsvoll
