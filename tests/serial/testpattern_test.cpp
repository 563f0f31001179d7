// The received-data test pattern of "Test".
#include "serial/testpattern.h"

#include <gtest/gtest.h>

#include <memory>

namespace brunsvoll {
namespace {

TEST(TestPattern, FillsPositionsOneTo2048AndNothingElse) {
  auto rx_hex = std::make_unique<std::array<char, kRxHexSize>>();
  // The filler is not a hex digit, so a position the pattern leaves alone cannot be mistaken for
  // one it wrote.
  rx_hex->fill('z');
  WriteTestPattern(*rx_hex);
  EXPECT_EQ((*rx_hex)[0], 'z');
  // Block b starts at 32 * b + 1, so the last one, 63, covers 2017 to 2048.
  for (int b = 0; b < 64; ++b)
    EXPECT_EQ(std::string(rx_hex->data() + 32 * b + 1, 32), "0000003F000000ABFFFFFFC100000000")
        << "block " << b;
  for (int i = 2049; i < kRxHexSize; ++i) ASSERT_EQ((*rx_hex)[i], 'z') << i;

  const auto once = *rx_hex;
  WriteTestPattern(*rx_hex);
  EXPECT_EQ(*rx_hex, once);
}

TEST(TestPattern, ListsItsRecordsNumbered) {
  std::array<char, kRxHexSize> rx_hex{};
  WriteTestPattern(rx_hex);
  const auto lines = TestPatternListing(rx_hex);
  // A record is two words of 8 digits, so 2048 digits make 128 records. Record i, counted from 0,
  // starts at 16 * i + 1 and is listed as i + 1.
  ASSERT_EQ(lines.size(), 128u);
  EXPECT_EQ(lines[0], "1   0000003F   000000AB");
  EXPECT_EQ(lines[1], "2   FFFFFFC1   00000000");
  EXPECT_EQ(lines[8], "9   0000003F   000000AB");
  EXPECT_EQ(lines[9], "10   FFFFFFC1   00000000");
  EXPECT_EQ(lines[98], "99   0000003F   000000AB");
  EXPECT_EQ(lines[99], "100   FFFFFFC1   00000000");
  EXPECT_EQ(lines[127], "128   FFFFFFC1   00000000");
}

TEST(TestPattern, TheListingReadsWhatRxHexHolds) {
  std::array<char, kRxHexSize> rx_hex{};
  rx_hex.fill('0');
  WriteTestPattern(rx_hex);
  // Position 81 is changed after the pattern was written, so a listing made from constants would
  // still show an F here.
  rx_hex[16 * 5 + 1] = 'A';  // first digit of record 5's real word
  EXPECT_EQ(TestPatternListing(rx_hex)[5], "6   AFFFFFC1   00000000");
}

}  // namespace
}  // namespace brunsvoll
