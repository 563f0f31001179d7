// The plot geometry of "Update": what is drawn, where and in which order, for
// each data set, and where a conversion error stops it.
#include "plot/plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/numtext.h"
#include "fft/bits.h"
#include "fft/twiddles.h"

namespace brunsvoll {
namespace {

// One drawing operation as the canvas received it.
struct Op {
  // PrintTo indexes its names by these values, so a new kind needs its name at the same place
  // there.
  enum Kind { kColor, kWidth, kFrame, kText, kMove, kLine } kind;
  // Fields a kind does not use keep their defaults; the defaulted comparison looks at all of them,
  // so a stray value in an unused field would make two equal operations differ.
  int a = 0, b = 0, c = 0, d = 0;  // x, y; a frame's left, top, right, bottom; a pen width
  std::string text;
  PenColor color = PenColor::kBlack;
  bool operator==(const Op&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the namespace of Op.
void PrintTo(const Op& op, std::ostream* os) {
  static const char* const kNames[] = {"Color", "Width", "Frame", "Text", "Move", "Line"};
  *os << kNames[op.kind] << "(" << op.a << "," << op.b;
  if (op.kind == Op::kFrame) *os << "," << op.c << "," << op.d;
  if (op.kind == Op::kText) *os << ",\"" << op.text << "\"";
  if (op.kind == Op::kColor) *os << static_cast<int>(op.color);
  *os << ")";
}

// The recorder and the expected lists both build their operations with these helpers, so the two
// sides agree on which field holds what.
Op Color(PenColor c) { return {Op::kColor, 0, 0, 0, 0, "", c}; }
Op Width(int w) { return {Op::kWidth, w, 0, 0, 0, ""}; }
Op Frame(int l, int t, int r, int b) { return {Op::kFrame, l, t, r, b, ""}; }
Op Text(int x, int y, std::string s) { return {Op::kText, x, y, 0, 0, std::move(s)}; }
Op Move(int x, int y) { return {Op::kMove, x, y, 0, 0, ""}; }
Op Line(int x, int y) { return {Op::kLine, x, y, 0, 0, ""}; }

// Calls are appended in the order they come and no pen state is kept: a colour or width set at the
// wrong moment shows up as a difference in the list.
class Recorder final : public PlotCanvas {
 public:
  std::vector<Op> ops;
  void SetPenColor(PenColor c) override { ops.push_back(Color(c)); }
  void SetPenWidth(int w) override { ops.push_back(Width(w)); }
  void DrawFocusRect(int l, int t, int r, int b) override { ops.push_back(Frame(l, t, r, b)); }
  void TextOut(int x, int y, const std::string& s) override { ops.push_back(Text(x, y, s)); }
  void MoveTo(int x, int y) override { ops.push_back(Move(x, y)); }
  void LineTo(int x, int y) override { ops.push_back(Line(x, y)); }
};

// A workspace of the plot's inputs, zeroed as at start-up.
struct Data {
  std::array<float, kFftSize> fft_r{};
  std::array<float, kFftSize> fft_i{};
  // These two count from 1 while the float arrays count from 0: sample k is at [k + 1] here and at
  // [k] above.
  OneBasedArray<std::int32_t, kFftSize> ifft_in_r;
  OneBasedArray<std::int32_t, kFftSize> ifft_in_i;
  std::array<char, kRxHexSize> rx_hex{};

  // Copies the characters alone, with no NUL behind them. The caller must keep position +
  // text.size() within rx_hex, as memcpy does not check.
  void Put(int position, std::string_view text) {
    std::memcpy(rx_hex.data() + position, text.data(), text.size());
  }
  // The received-data test pattern: records j at positions 16j + 1 .. 16j + 16.
  void PutTestPattern() {
    // Even records hold 63 and 171, odd ones -63 and 0, as 32-bit words: real part first,
    // imaginary part eight digits later.
    for (int j = 0; j < kFftSize; ++j)
      Put(16 * j + 1, j % 2 == 0 ? "0000003F000000AB" : "FFFFFFC100000000");
  }
};

// The operations are kept beside the error, so a test can check how far the drawing came before it
// failed.
struct Result {
  std::vector<Op> ops;
  std::optional<std::string> error;
};

Result Plot(const PlotSettings& settings, const Data& data,
            const DigitToBits& digit_to_bits = HexDigitToBits) {
  const PlotSources sources{data.fft_r, data.fft_i, data.ifft_in_r, data.ifft_in_i, data.rx_hex};
  // The canvas lives outside the try block so that what was drawn before an exception survives it.
  // Only EConvertError becomes a result; another exception would leave this function and fail the
  // test.
  Recorder canvas;
  Result result;
  try {
    DrawPlot(settings, sources, digit_to_bits, canvas);
  } catch (const EConvertError& e) {
    result.error = e.what();
  }
  result.ops = std::move(canvas.ops);
  return result;
}

// By default the real curve alone is drawn, at scale 1.
PlotSettings Settings(PlotData data, PlotConversion conversion, std::string scale = "1",
                      bool real = true, bool imaginary = false) {
  return {data, conversion, std::move(scale), real, imaginary};
}

// Frame, "1", zero line, the six labels at the given y positions and the
// grid, as every press draws them.
std::vector<Op> Axes(const std::array<int, 6>& label_ys) {
  // These first six operations are what remains when the scale cannot be read; the test of bad
  // scales cuts the list after them, so their number matters there.
  std::vector<Op> ops = {Color(PenColor::kBlack), Width(1),      Frame(40, 10, 1320, 410),
                         Text(35, 415, "1"),      Move(40, 210), Line(1320, 210)};
  const char* const labels[] = {"128", "64", "32", "-32", "-64", "-128"};
  for (int i = 0; i < 6; ++i)
    ops.push_back(Text(20, label_ys[static_cast<std::size_t>(i)], labels[i]));
  // Grid lines stand at x = 50 to 1310, ten pixels apart. At n = 4 the line runs on to y = 420 and
  // back up to 410; at n = 5 it stops at 410 and "5" is written at x = 78.
  for (int n = 1; n <= 127; ++n) {
    const int x = 40 + 10 * n;
    ops.push_back(Move(x, 10));
    ops.push_back(Line(x, n % 5 == 4 ? 420 : 410));
    ops.push_back(Line(x, 410));
    if (n % 5 == 0) ops.push_back(Text(x - 12, 415, std::to_string(n)));
  }
  return ops;
}
// A label's y is 210 - label * scale: "128" at 210 - 128 = 82, "-128" at 210 + 128 = 338.
constexpr std::array<int, 6> kScale1Labels = {82, 146, 178, 242, 274, 338};

// The y positions of the curve drawn after the pen took `color`; checks that
// it is a move to x = 40 followed by lines to x = 50, 60, ... as far as it got.
std::vector<int> CurveYs(const std::vector<Op>& ops, PenColor color) {
  std::vector<int> ys;
  // The first change to `color` is taken as the start of the curve, so this suits red and blue but
  // not black, which the axes use.
  auto it = std::find(ops.begin(), ops.end(), Color(color));
  if (it == ops.end()) return ys;
  // The walk ends at the first operation that is neither move nor line, such as the change to blue
  // after the red curve. A curve cut short gives fewer than 128 values, and a colour not set gives
  // none.
  for (++it; it != ops.end() && (it->kind == Op::kMove || it->kind == Op::kLine); ++it) {
    EXPECT_EQ(it->kind, ys.empty() ? Op::kMove : Op::kLine);
    EXPECT_EQ(it->a, 40 + 10 * static_cast<int>(ys.size()));
    ys.push_back(it->b);
  }
  return ys;
}

std::vector<int> Constant(int y) { return std::vector<int>(128, y); }

TEST(Plot, AtStartUpFrameLabelsGridAndARedLineAlongTheZeroLine) {
  const Data data;
  // Default settings are used as they are, which pins their values too: real curve on, imaginary
  // off, and a scale that puts the labels where scale 1 does.
  const Result r = Plot(PlotSettings{}, data);
  std::vector<Op> expected = Axes(kScale1Labels);
  expected.push_back(Width(2));
  expected.push_back(Color(PenColor::kRed));
  expected.push_back(Move(40, 210));
  for (int k = 1; k <= 127; ++k) expected.push_back(Line(40 + 10 * k, 210));
  EXPECT_EQ(r.ops, expected);
  EXPECT_FALSE(r.error);
}

TEST(Plot, ScaleLabelsAndNeitherCurve) {
  const struct {
    const char* name;
    const char* scale;
    std::array<int, 6> ys;
  } cases[] = {
      {"scale 1", "1", kScale1Labels},
      {"scale 0 puts every label on the zero line", "0", {210, 210, 210, 210, 210, 210}},
      {"a negative scale mirrors the labels", "-1", {338, 274, 242, 178, 146, 82}},
      {"a hex scale after a blank", " $2", {-46, 82, 146, 274, 338, 466}},
      // 32-bit positions wrap around: 128 * 2^25 is 2^32.
      {"positions wrap at 32 bits",
       "33554432",
       {210, -2147483438, -1073741614, 1073742034, -2147483438, 210}},
  };
  // With 2^25 the label 64 gives 2^31, which wraps to -2^31 whether added or subtracted, so the
  // labels 64 and -64 both land on 210 - 2^31 = -2147483438.
  const Data data;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ": scale " << c.scale);
    // Neither curve ticked: the frame, labels and grid, and nothing after the
    // pen's new width.
    const Result r =
        Plot(Settings(PlotData::kInput, PlotConversion::kFft, c.scale, false, false), data);
    std::vector<Op> expected = Axes(c.ys);
    expected.push_back(Width(2));
    EXPECT_EQ(r.ops, expected);
  }
}

TEST(Plot, AScaleThatIsNoIntegerEndsThePlotAfterTheZeroLine) {
  const Data data;
  const std::vector<Op> axes = Axes(kScale1Labels);
  const std::vector<Op> drawn(axes.begin(), axes.begin() + 6);
  // A blank behind the number is refused, though one in front was accepted above; 2147483648 is
  // one more than a 32-bit integer holds.
  for (const char* scale : {"", "1.5", "12 ", "x", "2147483648"}) {
    SCOPED_TRACE(scale);
    // The scale is read after the zero line and before the first label, so neither labels nor grid
    // appear.
    const Result r = Plot(Settings(PlotData::kInput, PlotConversion::kFft, scale), data);
    EXPECT_EQ(r.ops, drawn);
    EXPECT_EQ(r.error, std::string("'").append(scale).append("' is not a valid integer value"));
  }
}

TEST(Plot, CosXAtScale32) {
  Data data;
  // One full period over the 128 samples: the peak is at sample 0, the trough at 64 and the zero
  // crossing at 32.
  for (int n = 0; n < 128; ++n)
    data.fft_r[static_cast<std::size_t>(n)] = float(cosl(n * (kPi / 64)));
  ASSERT_EQ(data.fft_r[0], 1.0f);
  ASSERT_EQ(data.fft_r[64], -1.0f);
  const Result r = Plot(Settings(PlotData::kInput, PlotConversion::kFft, "32", true, true), data);
  const std::vector<int> real = CurveYs(r.ops, PenColor::kRed);
  ASSERT_EQ(real.size(), 128u);
  // y grows downwards, so a value v is drawn at 210 - round(v * scale): 1 at scale 32 gives 178,
  // and -1 gives 242.
  EXPECT_EQ(real[0], 178);
  EXPECT_EQ(real[64], 242);
  EXPECT_EQ(real[1], 178);   // 31.96
  EXPECT_EQ(real[16], 187);  // 32 * 0.707106769 = 22.63
  EXPECT_EQ(real[32], 210);  // the single-precision cos(pi/2) is -4.4E-8
  EXPECT_EQ(real[127], 178);
  // The imaginary curve follows the real one, in blue.
  EXPECT_EQ(CurveYs(r.ops, PenColor::kBlue), Constant(210));
  // The 1 is the curve pen's width; each of the two curves adds its colour and 128 points.
  EXPECT_EQ(r.ops.size(), Axes(kScale1Labels).size() + 1 + 2 * (1 + 128));

  // A negative scale mirrors the curve.
  const std::vector<int> mirrored = CurveYs(
      Plot(Settings(PlotData::kInput, PlotConversion::kFft, "-32"), data).ops, PenColor::kRed);
  ASSERT_EQ(mirrored.size(), 128u);
  EXPECT_EQ(mirrored[0], 242);
  EXPECT_EQ(mirrored[64], 178);
  // 22.63 rounds to 23 before the subtraction, so the mirrored point is at 210 + 23.
  EXPECT_EQ(mirrored[16], 233);
}

TEST(Plot, InputProductsAreRoundedInExtendedPrecisionTiesToEven) {
  const struct {
    const char* name;
    // For the value 0x3F000001, 0.5 + 2^-24, the rounded product is 1073741951, drawn at 210 -
    // 1073741951 = -1073741741. An even result of ...952 would move the point up by one, so the
    // test notices a product rounded to double on the way.
    float v;
    const char* scale;
    // Wrapping happens twice for 2^31: the rounded product becomes -2^31, and 210 + 2^31 wraps
    // again to -2147483438. 2^32 leaves 0 in its low 32 bits and so lies on the zero line.
    int y;
  } cases[] = {
      {"0.5 ties to 0", 0.5f, "1", 210},
      {"1.5 ties to 2", 1.5f, "1", 208},
      {"2.5 ties to 2", 2.5f, "1", 208},
      {"-2.5 ties to -2", -2.5f, "1", 212},
      {"-0.5 ties to 0", -0.5f, "1", 210},
      {"0.25 times 2 ties to 0", 0.25f, "2", 210},
      {"0.75 times 2 ties to 2", 0.75f, "2", 208},
      // 2147483647 * 0.50000006 = 1073741951.49999994: a double product would
      // round up to the tie ...952.5 and give ...952.
      {"the product is not a double", std::bit_cast<float>(0x3F000001u), "2147483647", -1073741741},
      // The rounded product is kept to its low 32 bits.
      {"2^32 keeps its low 32 bits", 4294967296.0f, "1", 210},
      {"2^31 wraps to -2^31", 2147483648.0f, "1", -2147483438},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ": " << c.v);
    Data data;
    // All samples get the same value, so one expected y describes the whole curve.
    data.fft_i.fill(c.v);
    const Result r =
        Plot(Settings(PlotData::kInput, PlotConversion::kFft, c.scale, false, true), data);
    EXPECT_EQ(CurveYs(r.ops, PenColor::kBlue), Constant(c.y));
  }
}

TEST(Plot, TheFftResultAtScale1) {
  Data data;
  // Index 2 is sample 1 and index 128 is sample 127, where the 64 shows as 210 - 64 = 146.
  data.ifft_in_r[2] = 64;
  data.ifft_in_r[128] = 64;
  // Index 1 is sample 0: -5 goes below the zero line, to 215.
  data.ifft_in_i[1] = -5;
  const Result r = Plot(Settings(PlotData::kInput, PlotConversion::kIfft, "1", true, true), data);
  std::vector<int> real = Constant(210);
  real[1] = real[127] = 146;
  EXPECT_EQ(CurveYs(r.ops, PenColor::kRed), real);
  std::vector<int> imaginary = Constant(210);
  imaginary[0] = 215;
  EXPECT_EQ(CurveYs(r.ops, PenColor::kBlue), imaginary);
}

TEST(Plot, IntegerProductsWrapAt32Bits) {
  const struct {
    const char* name;
    // The lowest value is written as -2147483647 - 1 in the table, since 2147483648 by itself does
    // not fit a 32-bit int.
    std::int32_t v;
    const char* scale;
    // The product is cut to 32 bits before it is subtracted from 210: 2 * 2147483647 = 2^32 - 2
    // becomes -2, hence 212.
    int y;
  } cases[] = {
      {"64 times 2^26 is 2^32", 64, "67108864", 210},
      {"-1 times -2^31 is 2^31: 210 + 2^31", -1, "-2147483648", -2147483438},
      {"2 times 2147483647 is 2^32 - 2", 2, "2147483647", 212},
      {"-2^31 times -1 is 2^31", -2147483647 - 1, "-1", -2147483438},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ": scale " << c.scale);
    Data data;
    for (int p = 1; p <= 128; ++p) data.ifft_in_r[p] = c.v;
    const Result r = Plot(Settings(PlotData::kInput, PlotConversion::kIfft, c.scale), data);
    EXPECT_EQ(CurveYs(r.ops, PenColor::kRed), Constant(c.y));
  }
}

TEST(Plot, TheTestPatternReadAs32BitWords) {
  Data data;
  data.PutTestPattern();
  const Result r =
      Plot(Settings(PlotData::kConverted, PlotConversion::kIfft, "1", true, true), data);
  EXPECT_FALSE(r.error);
  std::vector<int> real, imaginary;
  for (int k = 0; k < 128; ++k) {
    // The words are read as signed: 0000003F is 63, at 210 - 63 = 147, and FFFFFFC1 is -63, at
    // 273. 000000AB is 171, at 39.
    real.push_back(k % 2 == 0 ? 147 : 273);      // 0000003F, FFFFFFC1
    imaginary.push_back(k % 2 == 0 ? 39 : 210);  // 000000AB, 00000000
  }
  EXPECT_EQ(CurveYs(r.ops, PenColor::kRed), real);
  EXPECT_EQ(CurveYs(r.ops, PenColor::kBlue), imaginary);
}

TEST(Plot, EighteenBitFields) {
  // Each field is the last five digits of a word at 16k (real) or 16k + 8
  // (imaginary), as reception lays out the board's 32-bit words.
  const struct {
    const char* name;
    const char* word;
    const char* scale;
    // A field v is drawn at 210 - round(v * scale / 512). When the first digit has its bit of
    // value 2 set, 262143 is taken from v first: 0x20000 = 131072 becomes -131071, which is
    // -255.998 units and so 210 + 256 = 466. 0x40000 lacks that bit and stays 262144, 512 units,
    // at -302.
    int y;
  } cases[] = {
      {"512 is one unit", "00000200", "1", 209},
      {"sign set: 262143 - 262144 + 1 = 0", "0003FFFF", "1", 210},
      {"-131071, below the frame", "00020000", "1", 466},
      {"the word's top digits are not read", "FFF20000", "1", 466},
      {"131071 / 512 = 255.998", "0001FFFF", "1", -46},
      {"0.5 ties to even", "00000100", "1", 210},
      {"1.5 ties to even", "00000300", "1", 208},
      {"-511 / 512 rounds to -1", "0003FE00", "1", 211},
      {"one count at scale 512", "00000001", "512", 209},
      {"a negative scale mirrors", "00020000", "-1", -46},
      // The first digit is not masked: 4 and more keep all 20 bits.
      {"262144, bit 17 clear", "00040000", "1", -302},
      {"393216 - 262143 = 131073", "00060000", "1", -46},
      {"1048575 - 262143 = 786432", "000FFFFF", "1", -1326},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ": " << c.word);
    Data data;
    // Zero digits rather than NULs, so that the fields not under test read as 0 instead of ending
    // the curve with an error.
    data.rx_hex.fill('0');
    // The two parts go to different samples, so mixing up the real and imaginary offsets would put
    // the point in the wrong place.
    data.Put(16 * 5, c.word);      // real part of sample 5
    data.Put(16 * 9 + 8, c.word);  // imaginary part of sample 9
    const Result r =
        Plot(Settings(PlotData::kConverted, PlotConversion::kFft, c.scale, true, true), data);
    EXPECT_FALSE(r.error);
    std::vector<int> real = Constant(210), imaginary = Constant(210);
    real[5] = c.y;
    imaginary[9] = c.y;
    EXPECT_EQ(CurveYs(r.ops, PenColor::kRed), real);
    EXPECT_EQ(CurveYs(r.ops, PenColor::kBlue), imaginary);
  }
}

TEST(Plot, TheSignTestIsTheBitStringHelpers) {
  Data data;
  data.rx_hex.fill('0');
  // Position 3 is the first of the five digits of sample 0's real field; the three digits before
  // it are not part of the field.
  data.Put(3, "20000");
  std::string digits;
  // A helper that never assigns leaves every field unsigned: 131072 / 512.
  const DigitToBits unchanged = [&digits](char digit, std::string&) { digits += digit; };
  const Result r = Plot(Settings(PlotData::kConverted, PlotConversion::kFft), data, unchanged);
  // With the usual helper 20000 has its sign set and lies at 466; here it stays positive, 256
  // units above the zero line.
  EXPECT_EQ(CurveYs(r.ops, PenColor::kRed)[0], -46);
  // The helper is called once for each of the 128 real fields, with its first digit; the imaginary
  // curve is off and adds no calls.
  EXPECT_EQ(digits, "2" + std::string(127, '0')) << "the first digit of each field, in order";
}

// The parser reads a received text up to its first NUL, and the error names
// what it read.
const std::string kNulError = "'0x' is not a valid integer value";

TEST(Plot, ConvertedDataFailsAtSampleZeroBeforeAnythingWasReceived) {
  const Data data;  // rx_hex all NUL
  const struct {
    const char* name;
    PlotConversion conversion;
    bool real;
    PenColor pen;
  } cases[] = {
      {"18-bit fields, both curves", PlotConversion::kFft, true, PenColor::kRed},
      {"32-bit words, both curves", PlotConversion::kIfft, true, PenColor::kRed},
      {"18-bit fields, the imaginary curve alone", PlotConversion::kFft, false, PenColor::kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Plot(Settings(PlotData::kConverted, c.conversion, "1", c.real, true), data);
    std::vector<Op> expected = Axes(kScale1Labels);
    expected.push_back(Width(2));
    // The pen takes its colour before sample 0 is converted, so this change is the last operation
    // left when the conversion fails.
    expected.push_back(Color(c.pen));
    EXPECT_EQ(r.ops, expected) << "no point of the curve, and no second curve";
    EXPECT_EQ(r.error, kNulError);
  }
}

TEST(Plot, ARejectedFieldEndsTheCurveWhereItStands) {
  std::string digits;
  // Passes each digit on to the usual helper, so signs are worked out as normal while the calls
  // are counted.
  const DigitToBits recorded = [&digits](char digit, std::string& bits) {
    digits += digit;
    HexDigitToBits(digit, bits);
  };
  const struct {
    const char* name;
    PlotConversion conversion;
    // A 32-bit word starts at 16k + 1 and an 18-bit field at 16k + 3. The blank at 16 * 2 + 5 is
    // therefore the third digit of sample 2, which gives "00 00" in the message.
    int position;
    const char* text;
    std::string error;
    std::size_t points;  // of the real curve, drawn before the error
  } cases[] = {
      {"a word", PlotConversion::kIfft, 16 * 5 + 1, "0000G03F",
       "'0x0000G03F' is not a valid integer value", 5},
      {"a field's first digit", PlotConversion::kFft, 16 * 7 + 3, "G0000",
       "'0xG0000' is not a valid integer value", 7},
      {"a blank", PlotConversion::kFft, 16 * 2 + 5, " ", "'0x00 00' is not a valid integer value",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data data;
    data.rx_hex.fill('0');
    data.Put(c.position, c.text);
    // The string is shared by the cases through the lambda, so it has to be emptied before each
    // one for the count below to hold.
    digits.clear();
    const Result r =
        Plot(Settings(PlotData::kConverted, c.conversion, "1", true, true), data, recorded);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(CurveYs(r.ops, PenColor::kRed), std::vector<int>(c.points, 210));
    // The last point drawn belongs to the sample before the bad one: five points end at x = 40 +
    // 10 * 4 = 80.
    EXPECT_EQ(r.ops.back(), c.points ? Line(40 + 10 * (static_cast<int>(c.points) - 1), 210)
                                     : Color(PenColor::kRed));
    EXPECT_EQ(std::count(r.ops.begin(), r.ops.end(), Color(PenColor::kBlue)), 0)
        << "the imaginary curve is not drawn";
    if (c.conversion == PlotConversion::kFft) {
      // A field is converted to a number first and its first digit tested afterwards, so the
      // rejected sample adds no call.
      EXPECT_EQ(digits.size(), c.points) << "no sign test on a rejected field";
    }
  }
}

TEST(Plot, AShortReceptionIsReadUpToItsFirstNul) {
  // Ten bytes received: positions 0 .. 19.
  Data data;
  // The last character, at position 19, is the first digit of sample 1's field. -262141 / 512 is
  // -511.99, which rounds to -512 and gives 722.
  data.Put(0, "0000020000000400AB12");
  const Result r = Plot(Settings(PlotData::kConverted, PlotConversion::kFft), data);
  // Sample 0: 00200. Sample 1: "2" and four NULs, read as 0x2, and its first
  // digit carries the sign bit: 2 - 262144 + 1 = -262141, at 210 + 512.
  EXPECT_EQ(CurveYs(r.ops, PenColor::kRed), (std::vector<int>{209, 722}));
  EXPECT_EQ(r.error, kNulError) << "sample 2 starts at a NUL";
}

}  // namespace
}  // namespace brunsvoll
