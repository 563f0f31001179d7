/*
 * Checks an integer butterfly in two forms: a listing that pulls its operands through a callback
 * and emits text lines, and a core that takes and returns integers. Both multiply the second input
 * by the twiddle in wrapping 32-bit arithmetic, cut an unsigned 18-bit field out of each part of
 * the product, and add it to and subtract it from the first input. One table of cases drives both
 * forms, so they cannot drift apart unnoticed. The last test pins down when the listing reads its
 * operands.
 */
#include "fft/butterfly.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/numtext.h"

namespace brunsvoll {
namespace {

using Op = ButterflyOperand;

// The six entry texts in the order re1, im1, re2, im2, twr, twi.
using Entries = std::array<std::string, 6>;
// Hex digits without a prefix: 191 is 401 and 1FFF is 8191. The order matters, since an operand's
// enumerator value is used as the index into this array.
const Entries kDefaults = {"111", "11", "191", "91", "0", "1FFF"};

// The listing for entry texts, each read as the window reads it.
std::vector<std::string> Listing(const Entries& entries) {
  std::vector<std::string> lines;
  // The "$" makes StrToInt read the digits as hex.
  ButterflyListing([&](Op op) { return StrToInt("$" + entries[static_cast<std::size_t>(op)]); },
                   [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

// Builds the whole listing of eight lines from its six numbers. The two rules differ in length, 27
// dashes and 28 equals signs, and both are compared exactly.
std::vector<std::string> Expected(const char* re_int2, const char* im_int2, const char* out1_r,
                                  const char* out1_i, const char* out2_r, const char* out2_i) {
  return {std::string("re_int2 - ") + re_int2,
          std::string("im_int2 - ") + im_int2,
          std::string(27, '-'),
          std::string("out1_r - ") + out1_r,
          std::string("out1_i - ") + out1_i,
          std::string("out2_r - ") + out2_r,
          std::string("out2_i - ") + out2_i,
          std::string(28, '=')};
}

// The real product is 401 * 0 - 145 * 8191 = -1187695, whose field is 3F6F0. Adding 111 gives
// 3F801; 111 minus the field is negative and shows as FFFC0A21.
TEST(Butterfly, DefaultEntries) {
  // Products: real FFEDE091 (-1187695), imaginary 00321E6F (3284591).
  EXPECT_EQ(Listing(kDefaults), (std::vector<std::string>{
                                    "re_int2 - 3F6F0",
                                    "im_int2 - 0190F",
                                    "---------------------------",
                                    "out1_r - 0003F801",
                                    "out1_i - 00001920",
                                    "out2_r - FFFC0A21",
                                    "out2_i - FFFFE702",
                                    "============================",
                                }));
}

TEST(Butterfly, EdgeCasesInTheListingAndTheArithmeticCore) {
  // Where the difference of the products wraps, the real part is 40000200 + 40000000 = 80000200.
  // Bit 31 lies outside the field, so only bit 9 counts and the field is 00001. The plain
  // lower-case row takes its expected lines from the listing itself, so it rests on the test of
  // the default entries.
  const struct {
    const char* name;
    Entries entries;  // re1, im1, re2, im2, twr, twi
    std::vector<std::string> lines;
  } cases[] = {
      {"1.0 x 1.0 at the scale 512",
       {"0", "0", "200", "0", "200", "0"},
       Expected("00200", "00000", "00000200", "00000000", "FFFFFE00", "00000000")},
      {"negative twiddle: the field is unsigned, not -512",
       {"111", "11", "200", "0", "FFFFFE00", "0"},
       Expected("3FE00", "00000", "0003FF11", "00000011", "FFFC0311", "00000011")},
      {"the product FFFF * FFFF and the sum wrap",
       {"7FFFFFFF", "0", "FFFF", "0", "FFFF", "0"},
       Expected("3FF00", "00000", "8003FEFF", "00000000", "7FFC00FF", "00000000")},
      {"outputs wrap both ways",
       {"80000000", "7FFFFFFF", "200", "200", "200", "0"},
       Expected("00200", "00200", "80000200", "800001FF", "7FFFFE00", "7FFFFDFF")},
      {"the difference of the products wraps",
       {"0", "0", "40000200", "40000000", "1", "FFFFFFFF"},
       Expected("00001", "3FFFF", "00000001", "0003FFFF", "FFFFFFFF", "FFFC0001")},
      {"lower case", {"111", "11", "191", "91", "0", "1fff"}, Listing(kDefaults)},
      {"lower case, all eight digits",
       {"111", "11", "200", "0", "fffffe00", "0"},
       Expected("3FE00", "00000", "0003FF11", "00000011", "FFFC0311", "00000011")},
      {"nine digits with a leading zero are -1",
       {"0", "0", "200", "0", "0FFFFFFFF", "0"},
       Expected("3FFFF", "00000", "0003FFFF", "00000000", "FFFC0001", "00000000")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Listing(c.entries), c.lines) << c.name;

    // The reusable core gives the same numbers.
    std::array<std::int32_t, 6> v{};
    for (std::size_t i = 0; i < 6; ++i) v[i] = StrToInt("$" + c.entries[i]);
    const ButterflyResult r = IntegerButterfly({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
    // The core's numbers go through the same formatting as the expected lines: five digits for the
    // field, eight for the outputs. The c_str() pointers belong to temporaries, which is fine
    // because Expected copies them into strings before they go away.
    EXPECT_EQ(Expected(IntToHex(r.field.re, 5).c_str(), IntToHex(r.field.im, 5).c_str(),
                       IntToHex(r.top.re, 8).c_str(), IntToHex(r.top.im, 8).c_str(),
                       IntToHex(r.bottom.re, 8).c_str(), IntToHex(r.bottom.im, 8).c_str()),
              c.lines)
        << c.name;
  }
}

TEST(Butterfly, TheWrappedProducts) {
  EXPECT_EQ(WrappingProduct({0xFFFF, 0}, {0xFFFF, 0}), (IntComplex{-131071, 0}));  // FFFE0001
  EXPECT_EQ(WrappingProduct({0x191, 0x91}, {0, 0x1FFF}), (IntComplex{-1187695, 3284591}));
  constexpr std::int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  // Modulo 2^32 both products of the real part are 80000000, so their difference is 0. In the
  // imaginary part kMin * kMin vanishes and -kMax remains, which is kMin + 1.
  EXPECT_EQ(WrappingProduct({kMin, kMax}, {-1, kMin}), (IntComplex{0, kMin + 1}));
  // The product is 40000 in both parts, so the field is 200. Added to kMax it wraps round to kMin
  // + 1FF; added to kMin it does not wrap.
  EXPECT_EQ(IntegerButterfly({kMax, kMin}, {0x200, 0x200}, {0x200, 0}).top,
            (IntComplex{kMin + 0x1FF, kMin + 0x200}));
}

// The listing must not read an operand once and keep it: a callback may answer differently at each
// use. C++ leaves the evaluation order of the operands of * and + open, so folding reads into one
// expression could change this sequence.
TEST(Butterfly, EntriesAreReadAtEachUseInTheirOrder) {
  // Each read is recorded with the number of lines emitted before it.
  std::vector<std::pair<Op, int>> reads;
  int emitted = 0;
  ButterflyListing(
      [&](Op op) {
        reads.emplace_back(op, emitted);
        return StrToInt("$" + kDefaults[static_cast<std::size_t>(op)]);
      },
      [&](const std::string&) { ++emitted; });
  // The first four reads make the real part of the product and the next four the imaginary part,
  // all before any output. The first input is read only after both fields and the dashes are out,
  // once for the sums and again for the differences.
  EXPECT_EQ(reads, (std::vector<std::pair<Op, int>>{
                       {Op::kRe2, 0},
                       {Op::kTwr, 0},
                       {Op::kIm2, 0},
                       {Op::kTwi, 0},
                       {Op::kRe2, 0},
                       {Op::kTwi, 0},
                       {Op::kIm2, 0},
                       {Op::kTwr, 0},
                       {Op::kRe1, 3},
                       {Op::kIm1, 3},
                       {Op::kRe1, 3},
                       {Op::kIm1, 3},
                   }));
  EXPECT_EQ(emitted, 8);
}

}  // namespace
}  // namespace brunsvoll
