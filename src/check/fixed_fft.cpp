/*
 * Computes a 128-point integer FFT in place, either the reference or one with a variant's
 * departures. Input words are unpacked into a working array, butterflies overwrite it pair by
 * pair, and the bins copied out can then be packed into answer words. Each stage reads values the
 * previous one already held to 18 bits. One overflow flag runs through these steps and stays set
 * once raised.
 */
#include "check/fixed_fft.h"

#include <algorithm>
#include <vector>

#include "core/board_frame.h"
#include "fft/twiddle_table.h"

namespace brunsvoll {
namespace {

namespace bf = board_frame;
constexpr int kN = static_cast<int>(kFftSize);
constexpr int kTwiddles = kN / 2;
constexpr std::int64_t kMin18 = bf::kFieldMin;
constexpr std::int64_t kMax18 = bf::kFieldMax;

struct Value {
  std::int64_t re = 0;
  std::int64_t im = 0;
};

// The low 18 bits of v as a two's-complement number.
std::int64_t Wrap18(std::int64_t v) {
  // 131072 comes back as -131072, and -131073 as 131071.
  return bf::FieldValue(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// v held to 18 bits; `left` is set when v was outside them.
std::int64_t Hold18(std::int64_t v, bool saturate, bool& left) {
  left = left || v < kMin18 || v > kMax18;
  return saturate ? std::clamp(v, kMin18, kMax18) : Wrap18(v);
}

// Mirrors seven bits, so 1 becomes 64 and 3 becomes 96; the fixed count ties this to 128 points.
int Reverse7(int x) {
  int r = 0;
  for (int bit = 0; bit < 7; ++bit) r = r << 1 | (x >> bit & 1);
  return r;
}

// One part of the product cut to the field the variant takes, as a signed
// value: wrapped to 18 bits for the reference, whole for saturation (a
// saturating board keeps the sign of what it adds).
std::int64_t Cut(std::int32_t product, const FixedFftVariant& v, bool& left) {
  // Widened first so that adding half the divisor cannot overflow. With shift 9, -513 is cut to
  // -2, or to -1 when 256 is added first.
  std::int64_t p = product;
  if (v.round_nearest) p += std::int64_t{1} << (v.shift - 1);
  const std::int64_t quotient = p >> v.shift;  // rounded down
  if (v.saturate) return quotient;
  left = left || quotient < kMin18 || quotient > kMax18;
  return Wrap18(quotient);
}

std::int32_t Mul32(std::int64_t a, std::int64_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(a * b)));
}

}  // namespace

FixedBins FixedFft(const FrameWords& words, const FixedFftVariant& v) {
  return RunFixedFft(words, v).bins;
}

FixedFftRun RunFixedFft(const FrameWords& words, const FixedFftVariant& v) {
  static const std::vector<IntComplex> table = IntegerTwiddles128();
  FixedFftRun run;
  std::array<Value, kFftSize> x{};
  for (int p = 0; p < kN; ++p) {
    const std::uint32_t w = words[static_cast<std::size_t>(v.natural_order ? p : Reverse7(p))];
    const bf::Halves h = bf::SplitWord(v.swap_input_halves ? w >> 16 | w << 16 : w);
    x[static_cast<std::size_t>(p)] = {h.re, h.im};
  }
  for (int h = 1; h < kN; h *= 2) {
    const int groups = kN / (2 * h);
    for (int g = 0; g < groups; ++g) {
      for (int m = 0; m < h; ++m) {
        // With h = 2 there are 32 groups, so m = 1 takes entry 32, or 33 with an offset of 1. A
        // negative offset would index below the table at m = 0.
        const IntComplex& t =
            table[static_cast<std::size_t>((m * groups + v.twiddle_offset) % kTwiddles)];
        const std::int64_t wr = t.re, wi = v.conjugate_twiddles ? -t.im : t.im;
        Value& a = x[static_cast<std::size_t>(2 * h * g + m)];
        Value& b = x[static_cast<std::size_t>(2 * h * g + m + h)];
        // 32-bit products: the sum and difference wrap as the board's do.
        const std::int32_t pr =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(Mul32(b.re, wr)) -
                                      static_cast<std::uint32_t>(Mul32(b.im, wi)));
        const std::int32_t pi =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(Mul32(b.re, wi)) +
                                      static_cast<std::uint32_t>(Mul32(b.im, wr)));
        const std::int64_t fr = Cut(pr, v, run.wrapped), fi = Cut(pi, v, run.wrapped);
        const int down = v.halve ? 1 : 0;
        // Both results are formed before either is stored, since a and b refer into x and the
        // difference needs the old a. Halving precedes the range check: 131071 + 131071 halves to
        // 131071 and raises no flag.
        const Value top{(a.re + fr) >> down, (a.im + fi) >> down};
        const Value bottom{(a.re - fr) >> down, (a.im - fi) >> down};
        bool& left = run.wrapped;
        a = {Hold18(top.re, v.saturate, left), Hold18(top.im, v.saturate, left)};
        b = {Hold18(bottom.re, v.saturate, left), Hold18(bottom.im, v.saturate, left)};
      }
    }
  }
  for (std::size_t k = 0; k < kFftSize; ++k) {
    run.bins.re[k] = static_cast<std::int32_t>(x[k].re);
    run.bins.im[k] = static_cast<std::int32_t>(x[k].im);
  }
  return run;
}

AnswerWords AnswerWordsFor(const FixedBins& bins) {
  AnswerWords words{};
  for (std::size_t k = 0; k < kFftSize; ++k) {
    words[2 * k] = bf::FieldWord(bins.re[k]);
    words[2 * k + 1] = bf::FieldWord(bins.im[k]);
  }
  return words;
}

}  // namespace brunsvoll
