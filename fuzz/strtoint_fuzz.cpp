// The integer entry parser against a second reading of its rules: the text
// up to its first NUL is taken apart by character classes (blanks, a sign,
// a prefix, digits) and the value computed from the significant digits in
// 64 bits. Every accepted value also survives its own texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/numtext.h"
#include "fuzz/check.h"

namespace {

// An empty result stands for a refusal. Blanks are dropped only at the front, and the sign comes
// before the prefix: "-$10" gives -16, while "$-10" is refused.
std::optional<std::int32_t> SecondReading(std::string_view text) {
  std::string s(text.substr(0, text.find('\0')));
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  s.erase(0, first);
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.erase(0, 1);
  }
  bool hex = false;
  if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0) {
    hex = true;
    s.erase(0, 2);
  } else if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X')) {
    hex = true;
    s.erase(0, 1);
  }
  // A sign or prefix with no digits after it, such as "-" or "0x", is refused.
  if (s.empty()) return std::nullopt;
  if (s.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return std::nullopt;
  // Leading zeros don't count towards the length limits below. All zeros leave no significant
  // digits, which is taken as 0 because stoull and stoll throw on an empty string.
  const auto nonzero = s.find_first_not_of('0');
  const std::string significant = nonzero == std::string::npos ? "" : s.substr(nonzero);
  if (hex) {
    if (significant.size() > 8) return std::nullopt;
    const std::uint64_t v = significant.empty() ? 0 : std::stoull(significant, nullptr, 16);
    // Hex digits give a 32-bit pattern, so "$FFFFFFFF" is -1 and "-$FFFFFFFF" is 1; for "-$0" the
    // cast cuts 2^32 back to 0.
    const auto pattern = static_cast<std::uint32_t>(negative ? (std::uint64_t{1} << 32) - v : v);
    return static_cast<std::int32_t>(pattern);
  }
  // Ten digits always fit 64 bits, so stoll cannot throw. The range is tested after the sign is
  // applied: "-2147483648" passes, "2147483648" does not.
  if (significant.size() > 10) return std::nullopt;
  std::int64_t v = significant.empty() ? 0 : std::stoll(significant);
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> expected = SecondReading(text);
  std::optional<std::int32_t> got;
  try {
    got = brunsvoll::StrToInt(text);
  } catch (const brunsvoll::EConvertError& e) {
    FUZZ_CHECK(e.message() == "'" + text + "' is not a valid integer value", e.message());
    // what() is a C string and ends at the first NUL, whereas message() must quote the input
    // whole.
    FUZZ_CHECK(std::string(e.what()) == e.message().substr(0, e.message().find('\0')), e.what());
  }
  FUZZ_CHECK(got == expected, "'" + text + "': parser " +
                                  (got ? std::to_string(*got) : std::string("rejects")) +
                                  ", second reading " +
                                  (expected ? std::to_string(*expected) : std::string("rejects")));
  // Tests that a value was accepted, so 0 is checked too.
  if (got) {
    FUZZ_CHECK(brunsvoll::StrToInt(brunsvoll::IntToStr(*got)) == *got, text);
    FUZZ_CHECK(brunsvoll::StrToInt("$" + brunsvoll::IntToHex(*got, 8)) == *got, text);
    FUZZ_CHECK(brunsvoll::StrToInt("0x" + brunsvoll::IntToHex(*got, 1)) == *got, text);
  }
  return 0;
}
