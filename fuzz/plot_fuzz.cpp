// The graph window's "Update" on any received text, any data and any scale:
// every drawing operation against a second construction of the plot from
// its rules (the frame, labels, grid, and each curve's positions decoded
// from the received text field by field), including where a field that the
// parser rejects ends the drawing.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/numtext.h"
#include "fuzz/check.h"
#include "plot/plot.h"

namespace {

using brunsvoll::PenColor;

// Operands a call does not have stay 0 and its text stays empty, so one comparison serves every
// kind of operation.
struct Op {
  Op(char k, std::int64_t a_ = 0, std::int64_t b_ = 0, std::int64_t c_ = 0, std::int64_t d_ = 0,
     std::string t = {})
      : kind(k), a(a_), b(b_), c(c_), d(d_), text(std::move(t)) {}
  char kind;  // C colour, W width, F focus rectangle, T text, M move, L line
  std::int64_t a, b, c, d;
  std::string text;
  bool any_b = false;  // a position the rules leave unspecified (no property)
  // Either side may waive b, the y of a move or line, but kind, x and text must still agree, so a
  // waived position never hides a missing or misplaced point.
  bool operator==(const Op& o) const {
    return kind == o.kind && a == o.a && (any_b || o.any_b || b == o.b) && c == o.c && d == o.d &&
           text == o.text;
  }
};

std::string Show(const Op& op) {
  return std::string(1, op.kind) + " " + std::to_string(op.a) + " " +
         (op.any_b ? "*" : std::to_string(op.b)) + " " + std::to_string(op.c) + " " +
         std::to_string(op.d) + " '" + op.text + "'";
}

class Recording final : public brunsvoll::PlotCanvas {
 public:
  // A full drawing is 677 operations: 12 for the frame, axis and scale labels, 381 grid moves and
  // lines, 25 grid labels, one width, and 129 for each of two curves. The reserve therefore covers
  // it without a reallocation.
  Recording() { ops.reserve(800); }
  std::vector<Op> ops;
  void SetPenColor(PenColor color) override { ops.push_back({'C', static_cast<int>(color)}); }
  void SetPenWidth(int width) override { ops.push_back({'W', width}); }
  void DrawFocusRect(int l, int t, int r, int b) override { ops.push_back({'F', l, t, r, b}); }
  void TextOut(int x, int y, const std::string& text) override {
    ops.push_back({'T', x, y, 0, 0, text});
  }
  void MoveTo(int x, int y) override { ops.push_back({'M', x, y}); }
  void LineTo(int x, int y) override { ops.push_back({'L', x, y}); }
};

std::int32_t Wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// 210 - s * v in 32-bit arithmetic that wraps around.
std::int32_t IntegerY(std::int32_t s, std::int32_t v) {
  // The product is taken unsigned because signed overflow is undefined, while unsigned arithmetic
  // wraps. With s = 1 and v = 128 the result is 82.
  return Wrap(210u - static_cast<std::uint32_t>(s) * static_cast<std::uint32_t>(v));
}

// 210 - round(product), ties to even, the rounded value kept to 32 bits;
// nothing when the product has no 64-bit integer.
std::optional<std::int32_t> RoundedY(long double product) {
  // This test must come before the cast below, since converting a NaN, an infinity or a value
  // beyond 64 bits to an integer is undefined.
  if (!std::isfinite(product) || std::fabs(product) >= 9223372036854775808.0L) return std::nullopt;
  const long double r = std::nearbyint(product);
  const auto n = static_cast<std::int64_t>(r);
  // Only the low 32 bits of the rounded value count: 2.5 rounds to 2 and gives 208, and a product
  // of 4294967297 gives 209.
  return Wrap(210u - static_cast<std::uint32_t>(static_cast<std::uint64_t>(n)));
}

FUZZ_HARNESS int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Field {
  bool ok;
  std::uint32_t value;
  std::string read;  // what the parser reads: up to the first NUL
};

// Reading goes on past a bad digit because the error message quotes the whole text up to the NUL.
// A field that starts with NUL is bad too. Eight digits at most are asked for, so the value fits
// 32 bits; after a bad digit it means nothing and callers must look at ok first.
FUZZ_HARNESS Field ReadField(const std::array<char, 4096>& rx, int first, int count) {
  Field f{true, 0, ""};
  for (int i = first; i < first + count && rx[static_cast<std::size_t>(i)] != '\0'; ++i)
    f.read += rx[static_cast<std::size_t>(i)];
  if (f.read.empty()) f.ok = false;
  for (const char c : f.read) {
    if (HexValue(c) < 0) f.ok = false;
    f.value = f.value * 16 + static_cast<std::uint32_t>(HexValue(c) & 15);
  }
  return f;
}

struct Inputs {
  std::array<float, 128> fft_r{}, fft_i{};
  brunsvoll::OneBasedArray<std::int32_t, 128> ifft_r, ifft_i;
  std::array<char, 4096> rx{};
};

// The expected drawing; `error` receives the conversion error's text where
// the rules end the drawing with one.
FUZZ_HARNESS std::vector<Op> Expected(const brunsvoll::PlotSettings& settings, const Inputs& in,
                                      std::string& error) {
  // These six operations come before the scale is parsed, so they are expected even when the scale
  // is rejected.
  std::vector<Op> ops{{'C', static_cast<int>(PenColor::kBlack)},
                      {'W', 1},
                      {'F', 40, 10, 1320, 410},
                      {'T', 35, 415, 0, 0, "1"},
                      {'M', 40, 210},
                      {'L', 1320, 210}};
  std::int32_t s = 0;
  try {
    s = brunsvoll::StrToInt(settings.scale);
  } catch (const brunsvoll::EConvertError& e) {
    error = e.message();
    return ops;
  }
  for (const int a : {128, 64, 32, -32, -64, -128})
    ops.push_back({'T', 20, IntegerY(s, a), 0, 0, std::to_string(a)});
  for (int n = 1; n <= 127; ++n) {
    const int x = 40 + 10 * n;
    ops.push_back({'M', x, 10});
    // Point k of a curve lies at x = 40 + 10k and labels count from 1, so the long tick for the
    // fifth point is at n = 4, x = 80, and its label "5" is drawn at n = 5, x = 78.
    ops.push_back({'L', x, n % 5 == 4 ? 420 : 410});
    // This line is expected for every n; after a long tick it brings the pen back from 420 to 410,
    // otherwise it has no length.
    ops.push_back({'L', x, 410});
    if (n % 5 == 0) ops.push_back({'T', x - 12, 415, 0, 0, std::to_string(n)});
  }
  ops.push_back({'W', 2});
  for (const bool imaginary : {false, true}) {
    if (!(imaginary ? settings.imaginary : settings.real)) continue;
    ops.push_back({'C', static_cast<int>(imaginary ? PenColor::kBlue : PenColor::kRed)});
    for (int k = 0; k < 128; ++k) {
      // Starting with a move keeps the second curve from being joined to the end of the first.
      Op op{k == 0 ? 'M' : 'L', 40 + 10 * k};
      const bool fft = settings.conversion == brunsvoll::PlotConversion::kFft;
      if (settings.data == brunsvoll::PlotData::kInput) {
        if (fft) {
          const float v = imaginary ? in.fft_i[static_cast<std::size_t>(k)]
                                    : in.fft_r[static_cast<std::size_t>(k)];
          const auto y = RoundedY(static_cast<long double>(s) * static_cast<long double>(v));
          op.b = y.value_or(0);
          op.any_b = !y;
        } else {
          op.b = IntegerY(s, imaginary ? in.ifft_i[k + 1] : in.ifft_r[k + 1]);
        }
      } else {
        // Each point takes 16 characters. For the FFT the real field is at offsets 3 to 7 and the
        // imaginary at 11 to 15; for the IFFT they are at 1 to 8 and 9 to 16. The last index read
        // is 2048, at k = 127, well inside the 4096.
        const int first = fft ? 16 * k + (imaginary ? 11 : 3) : 16 * k + (imaginary ? 9 : 1);
        const Field f = ReadField(in.rx, first, fft ? 5 : 8);
        // A rejected field ends the whole drawing, not just its curve: the colour and the points
        // already pushed stay, and a failure in the real curve means the imaginary one is never
        // begun.
        if (!f.ok) {
          error = "'0x" + f.read + "' is not a valid integer value";
          return ops;
        }
        if (fft) {
          // Bit 17 of the field is the value 2 of its first digit; the
          // first digit is not masked.
          const int top = HexValue(in.rx[static_cast<std::size_t>(first)]);
          // The offset is 262143, so "3FFFF" gives 0 and "20000" gives -131071. With the first
          // digit unmasked, "FFFFF" gives 786432. The test looks at the first character, not at
          // bit 17 of the value, so a field cut short by NUL after "2" gives -262141.
          const std::int32_t v = (top & 2) ? static_cast<std::int32_t>(f.value) - 262144 + 1
                                           : static_cast<std::int32_t>(f.value);
          const long double scaled =
              static_cast<long double>(v) * static_cast<long double>(0.001953125f);
          const auto y = RoundedY(static_cast<long double>(s) * scaled);
          op.b = y.value_or(0);
          op.any_b = !y;
        } else {
          // All 32 bits are used as a signed number: "FFFFFFFF" is -1 and lands at 210 + s.
          op.b = IntegerY(s, static_cast<std::int32_t>(f.value));
        }
      }
      ops.push_back(op);
    }
  }
  return ops;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto flags = in.ConsumeIntegral<std::uint16_t>();
  brunsvoll::PlotSettings settings;
  settings.data = flags & 1 ? brunsvoll::PlotData::kConverted : brunsvoll::PlotData::kInput;
  settings.conversion =
      flags & 2 ? brunsvoll::PlotConversion::kIfft : brunsvoll::PlotConversion::kFft;
  // The real curve's bit is inverted, so flags of zero, as from an empty input, still draw a
  // curve.
  settings.real = (flags & 4) == 0;
  settings.imaginary = (flags & 8) != 0;
  if (flags & 0x10)
    settings.scale = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 16));
  else
    settings.scale = brunsvoll::IntToStr(in.ConsumeIntegral<std::int32_t>());

  // make_unique value-initializes the struct, which also zeroes the IFFT arrays that have no
  // initializer of their own; they are read even when flag 0x40 leaves them unfilled.
  auto inputs = std::make_unique<Inputs>();
  if (flags & 0x20)
    for (int k = 0; k < 128; ++k) {
      // Any bit pattern is allowed, so NaNs, infinities and huge values reach the rounding.
      inputs->fft_r[static_cast<std::size_t>(k)] =
          std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
      inputs->fft_i[static_cast<std::size_t>(k)] =
          std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
    }
  if (flags & 0x40)
    for (int k = 1; k <= 128; ++k) {
      inputs->ifft_r[k] = in.ConsumeIntegral<std::int32_t>();
      inputs->ifft_i[k] = in.ConsumeIntegral<std::int32_t>();
    }
  // The received text; mapped onto hex digits (NUL and bytes from F0 kept)
  // so that long runs of readable fields are common.
  const std::string rx = in.ConsumeBytesAsString(std::min<std::size_t>(4096, in.remaining_bytes()));
  // Positions past the end of the input stay NUL, so a field there reads as empty and is rejected.
  for (std::size_t i = 0; i < rx.size(); ++i) {
    const auto b = static_cast<unsigned char>(rx[i]);
    // Byte 0x41 is 65, and 65 % 22 = 21 picks 'f'. The bytes kept as they are still produce short
    // and rejected fields.
    inputs->rx[i] = (flags & 0x80) && b != 0 && b < 0xF0 ? "0123456789ABCDEFabcdef"[b % 22] : rx[i];
  }

  const brunsvoll::PlotSources sources{inputs->fft_r, inputs->fft_i, inputs->ifft_r, inputs->ifft_i,
                                       inputs->rx};
  Recording canvas;
  std::string error;
  try {
    brunsvoll::DrawPlot(settings, sources, canvas);
  } catch (const brunsvoll::EConvertError& e) {
    // The canvas keeps what was drawn before the exception, and the checks below compare that part
    // as well.
    error = e.message();
  }
  std::string expected_error;
  const std::vector<Op> expected = Expected(settings, *inputs, expected_error);
  FUZZ_CHECK(error == expected_error, "'" + error + "' instead of '" + expected_error + "'");
  // The counts must agree before the loop, which indexes both lists by the expected length.
  FUZZ_CHECK(canvas.ops.size() == expected.size(), std::to_string(canvas.ops.size()) +
                                                       " operations instead of " +
                                                       std::to_string(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i)
    FUZZ_CHECK(canvas.ops[i] == expected[i], "operation " + std::to_string(i) + ": " +
                                                 Show(canvas.ops[i]) + " instead of " +
                                                 Show(expected[i]));
  return 0;
}
