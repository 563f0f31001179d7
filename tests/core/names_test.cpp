/*
 * Checks the conversion between a name's bytes and UTF-16 text in both directions. A table pins
 * the exact escapes, then single bytes and random strings show that encoding a decoded name gives
 * back the same bytes. The last test takes text that no bytes decode to.
 */
#include "core/names.h"

#include <gtest/gtest.h>

#include <random>

namespace brunsvoll {
namespace {

struct NameCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

// A byte outside valid UTF-8 becomes 0xDC00 plus its value, so 0xE9 gives U+DCE9, and encoding
// turns that back into the one byte.
TEST(Names, DecodeUtf8AndEscapeEveryByteOfAnInvalidSequence) {
  const NameCase cases[] = {
      {"ascii", "test01.asm", u"test01.asm"},
      {"two-byte letter", "caf\xC3\xA9", u"caf\u00E9"},
      {"three-byte sign", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte symbol as a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a lone Latin-1 byte", "caf\xE9.asm", u"caf\xDCE9.asm"},
      {"a sequence cut short", "\xE2\x82", u"\xDCE2\xDC82"},
      {"an overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
      {"a stray continuation byte", "a\x80z", u"a\xDC80z"},
      {"a NUL stays a NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(DecodeName(c.bytes), c.text) << c.name;
    EXPECT_EQ(EncodeName(c.text), c.bytes) << c.name;
  }
}

TEST(Names, EveryByteStringSurvivesTheRoundTrip) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(EncodeName(DecodeName(one)), one) << b;
  }
  // The fixed seed gives the same 2000 strings, 0 to 11 bytes long, on each run.
  std::mt19937 random(7);
  for (int n = 0; n < 2000; ++n) {
    std::string bytes(random() % 12, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 256);
    ASSERT_EQ(EncodeName(DecodeName(bytes)), bytes);
  }
}

TEST(Names, ALoneSurrogateThatNoNameDecodesToEncodesAsTheReplacementCharacter) {
  EXPECT_EQ(EncodeName(u"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(EncodeName(u"\xDC41"), "\xEF\xBF\xBD");  // an escape of an ASCII byte
}

}  // namespace
}  // namespace brunsvoll
