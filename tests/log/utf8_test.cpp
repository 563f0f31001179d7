// UTF-8 as the log stores it and the UTF-16 columns a view counts.
#include "log/utf8.h"

#include <gtest/gtest.h>

namespace brunsvoll {
namespace {

// `in` may hold invalid bytes and `out` is the text after repair. An `out` equal to `in` marks an
// input that is already valid.
struct RepairCase {
  const char* name;
  std::string in;
  std::string out;
};

TEST(Utf8, InvalidSequencesBecomeTheReplacementCharacter) {
  // A sequence that starts well but is cut short becomes one U+FFFD, so "\xE2\x82" gives one.
  // Where the second byte can never follow the first, as in an overlong form, a surrogate or a
  // value beyond U+10FFFF, each byte gets its own, so "\xED\xA0\x80" gives three.
  const RepairCase cases[] = {
      {"ascii", "0000FFDF   x", "0000FFDF   x"},
      {"valid letters", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a lone Latin-1 byte", "caf\xE9!", "caf\xEF\xBF\xBD!"},
      {"a sequence cut short at the end", "a\xE2\x82", "a\xEF\xBF\xBD"},
      {"a sequence cut short by ASCII", "\xE2\x82z", "\xEF\xBF\xBDz"},
      {"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an encoded surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a stray continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
  };
  for (const RepairCase& c : cases) {
    EXPECT_EQ(ValidUtf8(c.in), c.out) << c.name;
    EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out) << c.name;
    EXPECT_TRUE(IsValidUtf8(ValidUtf8(c.in))) << c.name;
  }
}

// `utf16` and `byte` name the same place in `text`, and the test converts it in both directions.
struct ColumnCase {
  const char* name;
  std::string text;
  std::size_t utf16, byte;
};

TEST(Utf8, ColumnsMapBetweenUtf16AndBytes) {
  // "a", "é" (2 bytes), "€" (3 bytes), "😀" (4 bytes, 2 UTF-16 units), "z"
  const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  // After the pair the units are 1 + 1 + 1 + 2 = 5 and the bytes 1 + 2 + 3 + 4 = 10. These places
  // are character boundaries, where the two functions must be exact inverses.
  const ColumnCase cases[] = {
      {"start", mixed, 0, 0},           {"after a", mixed, 1, 1},
      {"after the e", mixed, 2, 3},     {"after the euro", mixed, 3, 6},
      {"after the pair", mixed, 5, 10}, {"the end", mixed, 6, 11},
      {"ascii", "hello", 3, 3},         {"empty", "", 0, 0},
  };
  for (const ColumnCase& c : cases) {
    EXPECT_EQ(ByteColumn(c.text, c.utf16), c.byte) << c.name;
    EXPECT_EQ(Utf16Column(c.text, c.byte), c.utf16) << c.name;
  }
  EXPECT_EQ(Utf16Length(mixed), 6u);
  // A place inside a character has no counterpart, so both directions fall back to the character's
  // start.
  EXPECT_EQ(ByteColumn(mixed, 4), 6u) << "inside the pair: its start";
  EXPECT_EQ(ByteColumn(mixed, 99), 11u) << "beyond the end: the end";
  EXPECT_EQ(Utf16Column(mixed, 2), 1u) << "inside the e: its column";
  // From byte 10 the step goes back over the four bytes of the pair to 6, and from 3 over two
  // bytes to 1. At 0 it stays put instead of wrapping.
  EXPECT_EQ(PreviousCharacter(mixed, 10), 6u);
  EXPECT_EQ(PreviousCharacter(mixed, 3), 1u);
  EXPECT_EQ(PreviousCharacter(mixed, 0), 0u);
}

}  // namespace
}  // namespace brunsvoll
