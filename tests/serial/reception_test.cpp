// The reception's hex text in rx_hex and its hex-dump listing.
#include "serial/reception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "board.h"

namespace brunsvoll {
namespace {

using testing::DumpLines;
using testing::Hex;
using testing::HexToBytes;
using testing::Stream;

// The span only points into `s`, so the string must outlive it. A temporary passed within a call
// lasts until that full expression ends, which is long enough for the listing to read it.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The lengths sit on both sides of the edges of the dump: 4 bytes fill a group and 32 fill a line.
// The line count is 2 * n / 64 + 1, so 31 bytes give 62 / 64 + 1 = 1 line, while 32 give 64 / 64 +
// 1 = 2, the second one empty.
TEST(ReceptionListing, FollowsTheDumpRuleForEveryLength) {
  for (const std::size_t n : {1, 3, 4, 5, 10, 31, 32, 33, 63, 64, 65, 1500, 2048, 2049, 4096}) {
    const std::string bytes = Stream(n, n);
    const auto lines = ReceptionListing(AsBytes(bytes));
    EXPECT_EQ(lines.size(), 2 * n / 64 + 1) << n;
    EXPECT_EQ(lines, DumpLines(bytes)) << n;
    // This check does without DumpLines: the joined lines are turned back into bytes, so a byte
    // dropped or doubled at a line's end shows even if both listings were built by the same
    // mistaken rule.
    std::string joined;
    for (const auto& line : lines) joined += line;
    EXPECT_EQ(HexToBytes(joined), bytes) << "every byte listed, n = " << n;
  }
}

TEST(ReceptionListing, ExamplesAsTheyRead) {
  // The expected lines are written out by hand, so they hold the layout even if DumpLines changes.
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

// An answer that comes in several reads: each read listed on the grid where
// the one before it ended.
std::vector<std::vector<std::string>> ListInPieces(const std::string& stream,
                                                   const std::vector<std::size_t>& splits,
                                                   DumpGrid& grid) {
  std::vector<std::vector<std::string>> listings;
  std::size_t at = 0;
  // `splits` holds ascending end positions, and the stream's size closes the last read. For 10
  // bytes, {5} gives the reads 0 to 5 and 5 to 10, so there is one listing more than there are
  // splits.
  std::vector<std::size_t> ends = splits;
  ends.push_back(stream.size());
  for (const std::size_t end : ends) {
    const std::string piece = stream.substr(at, end - at);
    // The place is taken before Advance counts this piece, because a read is listed where the one
    // before it ended. With the two steps swapped, each read would be indented by its own length
    // as well.
    listings.push_back(ReceptionListing(AsBytes(piece), grid.Start()));
    grid.Advance(piece.size());
    at = end;
  }
  return listings;
}

// Each read's lines, laid over the dump of the whole answer in one read,
// show exactly its own bytes' digits and gaps there: every group of 8 digits
// is a whole word of the answer, in its column.
TEST(DumpGrid, ReadsSplitAnywhereKeepTheWholeAnswersColumns) {
  // 1100 bytes make 34 full lines and a last one of 12 bytes, so `whole` has 35 rows and ends in
  // an incomplete line.
  const std::string stream = Stream(1100, 27);
  const std::vector<std::string> whole = ReceptionListing(AsBytes(stream));
  const struct {
    const char* name;
    std::vector<std::size_t> splits;  // where a read ends and the next begins
  } cases[] = {
      {"one read", {}},
      {"inside the second line's second word, as a tick at 1000 ms did", {37}},
      {"one byte at a time, then the rest", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"at word boundaries", {4, 8, 36, 100}},
      {"around a line's end", {31, 32, 33, 63, 65}},
      {"pieces of 38 bytes, as ticks of 20 ms at the line rate",
       {38, 76, 114, 152, 190, 228, 266, 304, 342, 380, 418, 456, 494, 532}},
      {"4096-byte reads do not come here; long pieces of odd lengths", {513, 1027}},
  };
  for (const auto& c : cases) {
    DumpGrid grid;
    const auto listings = ListInPieces(stream, c.splits, grid);
    EXPECT_EQ(listings.front(), ReceptionListing(AsBytes(stream.substr(
                                    0, c.splits.empty() ? stream.size() : c.splits.front()))))
        << c.name << ": the read that starts the answer is listed as one read is";
    std::vector<std::string> overlaid(whole.size());
    std::size_t at = 0;
    for (std::size_t piece = 0; piece < listings.size(); ++piece) {
      const std::size_t end = piece < c.splits.size() ? c.splits[piece] : stream.size();
      const auto& lines = listings[piece];
      // The blanked bytes before the read count as if they were listed. A read from 37 to 1100
      // starts at place 5, so (10 + 2126) / 64 + 1 = 34 lines, which are rows 1 to 34 of the whole
      // dump.
      EXPECT_EQ(lines.size(), (2 * (at % 32) + 2 * (end - at)) / 64 + 1) << c.name;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t row = at / 32 + i;
        ASSERT_LT(row, whole.size()) << c.name;
        const std::string& line = lines[i];
        // A read may stop short of the row's end but must not pass it. The loop below relies on
        // this when it indexes whole[row] by the same column.
        ASSERT_LE(line.size(), whole[row].size()) << c.name << ", piece " << piece << ": " << line;
        for (std::size_t col = 0; col < line.size(); ++col) {
          // A blank may be a gap or the place of another read's digit, so it says nothing by
          // itself. Digits that no read lists are found by the comparison after the loop.
          if (line[col] == ' ') continue;
          EXPECT_EQ(line[col], whole[row][col])
              << c.name << ", piece " << piece << ", column " << col << ":\n"
              << line << "\n"
              << whole[row];
          // The row grows only as far as the digit being laid down, with blanks in between, so an
          // overlaid row never ends in a blank.
          overlaid[row].resize(std::max(overlaid[row].size(), col + 1), ' ');
          overlaid[row][col] = line[col];
        }
      }
      at = end;
    }
    for (std::size_t row = 0; row < whole.size(); ++row) {
      // Full groups end in three blanks in the whole dump but not in the overlaid row, so they are
      // cut off before the two are compared.
      std::string digits = whole[row];
      while (!digits.empty() && digits.back() == ' ') digits.pop_back();
      EXPECT_EQ(overlaid[row], digits) << c.name << ": every digit once, row " << row;
    }
  }
}

// The indent is two columns for each earlier byte of the line and three for each full group among
// them: after 5 bytes 2 * 5 + 3 = 13 blanks, after 4 bytes 8 + 3 = 11.
TEST(DumpGrid, ContinuedReadsAsTheyRead) {
  const std::string bytes = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A";
  const struct {
    const char* name;
    std::size_t split;
    std::vector<std::string> first, second;
  } cases[] = {
      {"the rest of a word is a short group, in the columns of its digits",
       5,
       {"01020304   05"},
       {"             060708   090A"}},
      {"a read that starts at a word starts at that word's column",
       4,
       {"01020304   "},
       {"           05060708   090A"}},
      {"one byte", 1, {"01"}, {"  020304   05060708   090A"}},
  };
  for (const auto& c : cases) {
    DumpGrid grid;
    const auto listings = ListInPieces(bytes, {c.split}, grid);
    EXPECT_EQ(listings[0], c.first) << c.name;
    EXPECT_EQ(listings[1], c.second) << c.name;
    EXPECT_EQ(grid.Start(), 10u) << c.name;
  }
  // A read that ends a line leaves the empty line one read of a full line
  // leaves, and the next read starts at the line's start.
  DumpGrid grid;
  // The reads are 30, 2 and 4 bytes long. The second starts at place 30, behind 30 bytes and 7
  // full groups, hence 2 * 30 + 3 * 7 = 81 blanks. It fills the line, so the third starts at place
  // 0 without an indent.
  const auto listings = ListInPieces(std::string(36, '\x11'), {30, 32}, grid);
  EXPECT_EQ(listings[1], (std::vector<std::string>{std::string(81, ' ') + "1111   ", ""}));
  EXPECT_EQ(listings[2], (std::vector<std::string>{"11111111   "}));
}

TEST(DumpGrid, ATransmissionStartsTheGridAgainAndNothingElseBoundsIt) {
  DumpGrid grid;
  EXPECT_EQ(grid.Start(), 0u);
  grid.Advance(37);
  EXPECT_EQ(grid.Start(), 5u);
  // Beyond the 8192 bytes the check keeps, a board that keeps sending stays
  // on its grid.
  grid.Advance(8192);
  // 8192 is 256 lines of 32 bytes, so the place does not move.
  EXPECT_EQ(grid.Start(), 5u);
  grid.Advance(std::numeric_limits<std::size_t>::max());
  // The largest size_t leaves 31 when divided by 32, so the place becomes (5 + 31) % 32 = 4.
  // Taking the remainder before adding keeps the expected value itself from overflowing.
  EXPECT_EQ(grid.Start(), (5 + std::numeric_limits<std::size_t>::max() % 32) % 32);
  grid.Restart();
  EXPECT_EQ(grid.Start(), 0u);
  EXPECT_EQ(ReceptionListing(AsBytes("\xAB"), 32), ReceptionListing(AsBytes("\xAB")))
      << "a place is taken within its line";
}

TEST(StoreRxHex, WritesFromPositionZeroAndKeepsWhatLiesBeyond) {
  // On the heap, so that a write past its end is caught.
  auto rx_hex = std::make_unique<std::array<char, kRxHexSize>>();
  const std::string first = Stream(50, 1);
  StoreRxHex(AsBytes(first), *rx_hex);
  EXPECT_EQ(std::string(rx_hex->data(), 100), Hex(first));
  // make_unique zeroes the array, so a '\0' right behind the 100 digits of 50 bytes shows that no
  // terminator or extra digit was written over other content.
  EXPECT_EQ((*rx_hex)[100], '\0');

  // The length is given because the third byte is zero; without it the string would end after two
  // bytes.
  const std::string second("\x5A\xA5\x00\xFF\x10", 5);
  StoreRxHex(AsBytes(second), *rx_hex);
  EXPECT_EQ(std::string(rx_hex->data(), 10), "5AA500FF10");
  // Five bytes replace ten digits, and the other 90 still belong to the first read. A reader of
  // rx_hex therefore cannot tell from the buffer alone where the latest read ended.
  EXPECT_EQ(std::string(rx_hex->data() + 10, 90), Hex(first).substr(10));
}

TEST(StoreRxHex, AReadBeyond2048BytesFillsTheBufferWithTheFirst2048) {
  auto rx_hex = std::make_unique<std::array<char, kRxHexSize>>();
  const std::string bytes = Stream(4096, 7);
  StoreRxHex(AsBytes(bytes), *rx_hex);
  // 2048 bytes give 4096 digits, so comparing the full buffer also ties kRxHexSize to that number.
  EXPECT_EQ(std::string(rx_hex->data(), kRxHexSize), Hex(bytes.substr(0, 2048)));
}

}  // namespace
}  // namespace brunsvoll
