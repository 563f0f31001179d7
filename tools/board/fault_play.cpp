/*
 * Plays faults of the board by name: each row of kRows pairs a transform, faulty or BoardFft, with
 * an optional change to the finished answer. Arithmetic faults run through FaultyFft, which
 * repeats the walk of BoardFft with a butterfly whose steps an Arithmetic can alter; faults of
 * word, bin or byte order in the answer act on the encoded bytes. Outside, a fault is known by its
 * index in kRows, which FaultByName finds and FaultTransform, PlayOnAnswer and FaultyAnswer take.
 * A caller that uses the two halves separately runs the transform first and PlayOnAnswer after
 * encoding.
 */
#include "tools/board/fault_play.h"

#include <algorithm>

#include "fft/butterfly.h"
#include "fft/radix2_128.h"
#include "fft/twiddle_table.h"
#include "tools/board/board.h"
#include "tools/board/faults.h"

namespace brunsvoll::board {
namespace {

namespace bf = board_frame;

// How the board's arithmetic goes wrong.
struct Arithmetic {
  // The defaults stand for the board without a fault, so a row of kRows names just the one field
  // it changes.
  bool natural_load = false;
  bool conjugate = false;
  int twiddle_step = 0;  // entry mG + step, counted round the 64 entries
  int shift = 9;
  bool round_half_up = false;
  bool clamp = false;
  bool halve = false;
};

IntComplex Butterfly(const Arithmetic& a, const IntComplex& j, const IntComplex& k,
                     const IntComplex& w, bool top) {
  const IntComplex p = WrappingProduct(k, w);
  const auto cut = [&a](std::int32_t part) -> std::int64_t {
    // Adding half the divisor before the shift rounds half up: with shift 9, a product of 256
    // gives 0 without it and (256 + 256) >> 9 = 1 with it.
    const std::uint32_t u =
        static_cast<std::uint32_t>(part) + (a.round_half_up ? 1u << (a.shift - 1) : 0u);
    if (a.clamp) return static_cast<std::int64_t>(part) >> a.shift;
    // The shift of an unsigned value fills with zeros, but the mask keeps only the low 18 bits and
    // the sign is taken from the highest of them: -1 stays -1, as rounding down demands.
    return SignExtend18(static_cast<std::int32_t>((u >> a.shift) & bf::kFieldMask));
  };
  const auto hold = [&a](std::int64_t v) -> std::int32_t {
    // Halves the full 64-bit sum before it is fitted to 18 bits: 200000 becomes 100000, which
    // fits, while without halving it would wrap to -62144 or, with clamp, stop at 131071.
    if (a.halve) v >>= 1;
    if (a.clamp)
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, bf::kFieldMin, bf::kFieldMax));
    return SignExtend18(static_cast<std::int32_t>(v));
  };
  const std::int64_t fr = cut(p.re), fi = cut(p.im);
  return top ? IntComplex{hold(j.re + fr), hold(j.im + fi)}
             : IntComplex{hold(j.re - fr), hold(j.im - fi)};
}

Bins FaultyFft(const Arithmetic& a, std::span<const std::uint32_t, 128> words) {
  std::vector<IntComplex> twiddles = IntegerTwiddles128();
  if (a.conjugate)
    for (IntComplex& w : twiddles) w.im = -w.im;
  const auto sample = [&words](int i) {
    const bf::Halves h = bf::SplitWord(words[static_cast<std::size_t>(i)]);
    return IntComplex{h.re, h.im};
  };
  StageArray<IntComplex> input;
  if (a.natural_load) {
    for (int p = 1; p <= 128; ++p) input[p] = sample(p - 1);
  } else {
    input = LoadBitReversed<IntComplex>(sample);
  }
  const auto output = RunStages<IntComplex>(input, [&](const ButterflyStep& step,
                                                       const IntComplex& j, const IntComplex& k,
                                                       IntComplex& top, IntComplex& bottom) {
    // The remainder leads from entry 63 with a step of 1 back to entry 0; a negative step could
    // give a negative index.
    const IntComplex& w = twiddles[static_cast<std::size_t>((step.twiddle + a.twiddle_step) % 64)];
    top = Butterfly(a, j, k, w, true);
    bottom = Butterfly(a, j, k, w, false);
  });
  Bins bins;
  for (int p = 1; p <= 128; ++p) {
    bins.re[p - 1] = output[p].re;
    bins.im[p - 1] = output[p].im;
  }
  return bins;
}

using Words = std::span<const std::uint32_t, 128>;
using Answer = std::vector<std::uint8_t>;

// The settings are a template argument so that each row gets a plain function, since a Transform
// pointer has no room for them.
template <Arithmetic kArithmetic>
Bins Arith(Words words) {
  return FaultyFft(kArithmetic, words);
}

Bins SwapHalves(Words words) {
  std::uint32_t swapped[128];
  for (std::size_t i = 0; i < 128; ++i) swapped[i] = words[i] << 16 | words[i] >> 16;
  return BoardFft(std::span<const std::uint32_t, 128>(swapped));
}

// The answer's words and bins moved whole, whatever their bits.
void SwapParts(Answer& bytes) {
  for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8)
    std::swap_ranges(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

void OutputBitReversed(Answer& bytes) {
  if (bytes.size() != bf::kAnswerBytes) return;
  // The copy is needed because bins trade places: bin 1 takes 64, and later 64 takes 1, which
  // would already be overwritten.
  const Answer in = bytes;
  for (std::size_t k = 0; k < 128; ++k) {
    const auto from =
        in.begin() + static_cast<std::ptrdiff_t>(8 * BitReverse7(static_cast<int>(k)));
    std::copy(from, from + 8, bytes.begin() + static_cast<std::ptrdiff_t>(8 * k));
  }
}

void LittleEndianWords(Answer& bytes) {
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
    std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                 bytes.begin() + static_cast<std::ptrdiff_t>(i + 4));
}

// The first byte sent twice.
void ByteDoubled(Answer& bytes) {
  if (!bytes.empty()) bytes.insert(bytes.begin(), bytes.front());
}

// The first byte lost; a zero byte after the rest keeps the answer 1024 long.
void ByteLost(Answer& bytes) {
  if (bytes.empty()) return;
  bytes.erase(bytes.begin());
  bytes.push_back(0);
}

// Bit 12 of bin 37's imaginary word, as --flip-bit 37:im:12.
void OneBitFlipped(Answer& bytes) { FlipBit(bytes, BitFlip{37, true, 12}); }

// Bit 6 of every word stuck at 1.
void BitStuck(Answer& bytes) {
  // Words go out high byte first, so byte 3 of a word holds its bits 0 to 7.
  for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] |= 0x40;
}

struct Row {
  FaultPlay play;
  Transform transform = BoardFft;        // the C++ board's transform with the fault
  void (*on_answer)(Answer&) = nullptr;  // what the fault does to the answer afterwards
};

// The order fixes the index of each fault, and Faults lists them in the same order.
const Row kRows[] = {
    {{"swap-input-halves", "the real and imaginary halves of every input word swapped", false},
     SwapHalves},
    {{"swap-answer-words", "each bin's real and imaginary words sent in swapped order", true},
     BoardFft,
     SwapParts},
    {{"little-endian", "the answer's words sent least significant byte first", true},
     BoardFft,
     LittleEndianWords},
    {{"byte-late", "the answer's first byte sent twice (1025 bytes)", true}, BoardFft, ByteDoubled},
    {{"byte-early", "the answer's first byte lost, a zero byte after the rest", true},
     BoardFft,
     ByteLost},
    {{"natural-order", "the input loaded in natural order, not bit-reversed", false},
     Arith<Arithmetic{.natural_load = true}>},
    {{"bit-reversed-output", "the bins sent in bit-reversed order", true},
     BoardFft,
     OutputBitReversed},
    {{"conjugate-twiddles", "the twiddles conjugated (the inverse transform)", false},
     Arith<Arithmetic{.conjugate = true}>},
    {{"twiddle-off-by-one", "twiddle entry mG + 1 (round the 64) instead of mG", false},
     Arith<Arithmetic{.twiddle_step = 1}>},
    {{"shift-8", "the product divided by 256, not 512", false}, Arith<Arithmetic{.shift = 8}>},
    {{"shift-10", "the product divided by 1024, not 512", false}, Arith<Arithmetic{.shift = 10}>},
    {{"round-nearest", "the product rounded to nearest (half up), not down", false},
     Arith<Arithmetic{.round_half_up = true}>},
    {{"saturate", "results saturated at 18 bits, not wrapped", false},
     Arith<Arithmetic{.clamp = true}>},
    {{"halve-every-stage", "every butterfly's results halved (rounded down)", false},
     Arith<Arithmetic{.halve = true}>},
    {{"flip-bit", "bit 12 of bin 37's imaginary word flipped (--flip-bit 37:im:12)", false},
     BoardFft,
     OneBitFlipped},
    {{"stuck-bit", "bit 6 of every answer word stuck at 1", false}, BoardFft, BitStuck},
};

}  // namespace

// Built on the first call and kept for the program's life, so the returned span stays valid.
std::span<const FaultPlay> Faults() {
  static const std::vector<FaultPlay> plays = [] {
    std::vector<FaultPlay> p;
    for (const Row& row : kRows) p.push_back(row.play);
    return p;
  }();
  return plays;
}

std::optional<std::size_t> FaultByName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (name == kRows[i].play.name) return i;
  return std::nullopt;
}

// For a fault that acts on the bytes, such as byte-late, this is plain BoardFft, and PlayOnAnswer
// must follow. The index must come from FaultByName or lie below Faults().size().
Transform FaultTransform(std::size_t fault) { return kRows[fault].transform; }

// Out here the alias Answer would be ambiguous with the function Answer of board.h, so the type is
// written in full.
void PlayOnAnswer(std::size_t fault, std::vector<std::uint8_t>& answer) {
  if (kRows[fault].on_answer) kRows[fault].on_answer(answer);
}

std::vector<std::uint8_t> FaultyAnswer(std::size_t fault, Words words) {
  std::vector<std::uint8_t> answer = EncodeBins(kRows[fault].transform(words));
  PlayOnAnswer(fault, answer);
  return answer;
}

}  // namespace brunsvoll::board
