// The lossless mapping between a name's bytes and an edit box's text: any
// bytes decode to a text that encodes back to exactly those bytes, and the
// text is what a second decoder makes of them, one that reads the
// well-formed UTF-8 sequences from the table of byte ranges and escapes
// every other byte as U+DC00 + byte.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/names.h"
#include "fuzz/check.h"

namespace {

// The byte ranges of the well-formed UTF-8 sequences: the first byte, then
// the range of each following byte.
struct Form {
  unsigned char first_lo, first_hi;
  int length;
  unsigned char second_lo, second_hi;
};
constexpr Form kForms[] = {
    {0x00, 0x7F, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

FUZZ_HARNESS std::u16string SecondDecoding(std::string_view s) {
  std::u16string text;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int length = 0;
    for (const Form& f : kForms) {
      if (b < f.first_lo || b > f.first_hi || i + static_cast<std::size_t>(f.length) > s.size())
        continue;
      bool ok = true;
      for (int k = 1; k < f.length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        const unsigned char lo = k == 1 ? f.second_lo : 0x80, hi = k == 1 ? f.second_hi : 0xBF;
        ok = ok && c >= lo && c <= hi;
      }
      if (ok) length = f.length;
    }
    if (length == 0) {
      text += static_cast<char16_t>(0xDC00 + b);
      ++i;
      continue;
    }
    char32_t code = length == 1 ? b : b & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k)
      code = code << 6 | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    if (code >= 0x10000) {
      text += static_cast<char16_t>(0xD800 | ((code - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 | ((code - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(code);
    }
    i += static_cast<std::size_t>(length);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = brunsvoll::DecodeName(bytes);
  FUZZ_CHECK(brunsvoll::EncodeName(text) == bytes, "the bytes do not come back");
  FUZZ_CHECK(text == SecondDecoding(bytes), "the text differs from the second decoding");
  // The same input read as a text (pairs of bytes as UTF-16 units): its
  // bytes, whatever they are, come back through a second decoding.
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  const std::string encoded = brunsvoll::EncodeName(units);
  FUZZ_CHECK(brunsvoll::EncodeName(brunsvoll::DecodeName(encoded)) == encoded, "");
  return 0;
}
