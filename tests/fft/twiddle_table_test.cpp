/*
 * Checks the lines of the twiddle table as text. The first test rebuilds the header from its
 * column names and runs of blanks. The second rebuilds eleven chosen rows from their seven fields
 * and compares each with the line it should be, so digits, rounding and spacing are all pinned at
 * once.
 */
#include "fft/twiddle_table.h"

#include <gtest/gtest.h>

#include <string>

namespace brunsvoll {
namespace {

TEST(TwiddleTable, Header) {
  const std::vector<std::string> lines = TwiddleTableLines();
  // One header and 64 rows, N = 0 to 63; the assertion stops the test before a line is indexed
  // that is not there.
  ASSERT_EQ(lines.size(), 65u);
  std::string header = "N";
  header.append(9, ' ').append("GRAD").append(14, ' ').append("COSX").append(6, ' ');
  header.append("COS_CONV").append(19, ' ').append("-SINX").append(7, ' ').append("-SIN_CONV");
  header.append(13, ' ').append("HEX_COSX").append(12, ' ').append("HEX_SINX");
  EXPECT_EQ(lines[0], header);
  EXPECT_EQ(lines[0].size(), 127u);
}

TEST(TwiddleTable, TellingRows) {
  const std::vector<std::string> lines = TwiddleTableLines();
  ASSERT_EQ(lines.size(), 65u);
  // Row 1 spelled out: N, 10 blanks, GRAD, then 6 blanks before each column.
  EXPECT_EQ(lines[2],
            "1          -3      0.998795449733734      511      -0.0490676760673523      -25      "
            "001FF      FFFFFFE7");
  const struct {
    const char* name;
    int n;
    const char* grad;
    const char* cosx;
    // The cosine times 512, rounded to the nearest integer: in row 2, 0.995184719562531 * 512 =
    // 509.53 gives 510, where truncation would give 509.
    const char* cos_conv;
    const char* sinx;
    const char* sin_conv;
    // At least five hex digits; a negative value shows all eight of its 32-bit two's complement,
    // so 511 is 001FF and -25 is FFFFFFE7.
    const char* hex_cos;
    const char* hex_sin;
  } rows[] = {
      {"angle 0", 0, "0", "1", "512", "0", "0", "00200", "00000"},
      {"one step", 1, "-3", "0.998795449733734", "511", "-0.0490676760673523", "-25", "001FF",
       "FFFFFFE7"},
      {"two steps", 2, "-6", "0.995184719562531", "510", "-0.0980171412229538", "-50", "001FE",
       "FFFFFFCE"},
      // -22.5017 before rounding: 180/pi would give -22.
      {"-22.5 degrees rounds to -23", 8, "-23", "0.923879563808441", "473", "-0.382683426141739",
       "-196", "001D9", "FFFFFF3C"},
      {"-45 degrees", 16, "-45", "0.707106709480286", "362", "-0.707106828689575", "-362", "0016A",
       "FFFFFE96"},
      {"the last row before -90 degrees", 31, "-87", "0.0490672923624516", "25",
       "-0.998795449733734", "-511", "00019", "FFFFFE01"},
      // The accumulated single-precision angle: the cosine is not 0.
      {"the accumulated angle misses -90 degrees", 32, "-90", "-4.01339264044509E-7", "0", "-1",
       "-512", "00000", "FFFFFE00"},
      {"the first negative cosine", 33, "-93", "-0.0490680932998657", "-25", "-0.998795449733734",
       "-511", "FFFFFFE7", "FFFFFE01"},
      {"-135 degrees", 48, "-135", "-0.707106590270996", "-362", "-0.707106947898865", "-362",
       "FFFFFE96", "FFFFFE96"},
      // -157.5115 before rounding: 180/pi would give -157.
      {"-157.5 degrees rounds to -158", 56, "-158", "-0.923879146575928", "-473",
       "-0.382684379816055", "-196", "FFFFFE27", "FFFFFF3C"},
      {"the last row", 63, "-177", "-0.998795390129089", "-511", "-0.0490693934261799", "-25",
       "FFFFFE01", "FFFFFFE7"},
  };
  const std::string six(6, ' ');
  for (const auto& r : rows) {
    // The gaps are fixed runs of blanks, not column stops, so a longer number moves everything to
    // its right.
    const std::string expected = std::to_string(r.n) + std::string(10, ' ') + r.grad + six +
                                 r.cosx + six + r.cos_conv + six + r.sinx + six + r.sin_conv + six +
                                 r.hex_cos + six + r.hex_sin;
    // Row n is at index n + 1, below the header.
    EXPECT_EQ(lines[static_cast<std::size_t>(r.n) + 1], expected) << r.name << ": row " << r.n;
  }
}

}  // namespace
}  // namespace brunsvoll
