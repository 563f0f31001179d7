// The reception's hex text in rx_hex and its hex-dump listing.
#include "serial/reception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board.h"

namespace brunsvoll {
namespace {

using testing::DumpLines;
using testing::Hex;
using testing::HexToBytes;
using testing::Stream;

std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(ReceptionListing, FollowsTheDumpRuleForEveryLength) {
  for (const std::size_t n : {1, 3, 4, 5, 10, 31, 32, 33, 63, 64, 65, 1500, 2048, 2049, 4096}) {
    const std::string bytes = Stream(n, n);
    const auto lines = ReceptionListing(AsBytes(bytes));
    EXPECT_EQ(lines.size(), 2 * n / 64 + 1) << n;
    EXPECT_EQ(lines, DumpLines(bytes)) << n;
    std::string joined;
    for (const auto& line : lines) joined += line;
    EXPECT_EQ(HexToBytes(joined), bytes) << "every byte listed, n = " << n;
  }
}

TEST(ReceptionListing, ExamplesAsTheyRead) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a short last group has no blanks",
       "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A",
       {"01020304   05060708   090A"}},
      {"a full group ends in blanks", "\xDE\xAD\xBE\xEF", {"DEADBEEF   "}},
      {"a full line is followed by an empty one",
       std::string(32, '\xAB'),
       {"ABABABAB   ABABABAB   ABABABAB   ABABABAB   ABABABAB   ABABABAB   ABABABAB   ABABABAB   ",
        ""}},
      {"one byte past a full line",
       std::string(33, '\x0F'),
       {"0F0F0F0F   0F0F0F0F   0F0F0F0F   0F0F0F0F   0F0F0F0F   0F0F0F0F   0F0F0F0F   0F0F0F0F   ",
        "0F"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReceptionListing(AsBytes(c.bytes)), c.lines) << c.name;
}

TEST(StoreRxHex, WritesFromPositionZeroAndKeepsWhatLiesBeyond) {
  // On the heap, so that a write past its end is caught.
  auto rx_hex = std::make_unique<std::array<char, kRxHexSize>>();
  const std::string first = Stream(50, 1);
  StoreRxHex(AsBytes(first), *rx_hex);
  EXPECT_EQ(std::string(rx_hex->data(), 100), Hex(first));
  EXPECT_EQ((*rx_hex)[100], '\0');

  const std::string second("\x5A\xA5\x00\xFF\x10", 5);
  StoreRxHex(AsBytes(second), *rx_hex);
  EXPECT_EQ(std::string(rx_hex->data(), 10), "5AA500FF10");
  EXPECT_EQ(std::string(rx_hex->data() + 10, 90), Hex(first).substr(10));
}

TEST(StoreRxHex, AReadBeyond2048BytesFillsTheBufferWithTheFirst2048) {
  auto rx_hex = std::make_unique<std::array<char, kRxHexSize>>();
  const std::string bytes = Stream(4096, 7);
  StoreRxHex(AsBytes(bytes), *rx_hex);
  EXPECT_EQ(std::string(rx_hex->data(), kRxHexSize), Hex(bytes.substr(0, 2048)));
}

}  // namespace
}  // namespace brunsvoll
