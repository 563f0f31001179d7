/*
 * Builds, for a given frame and answer, the words a board with a certain fault would have sent.
 * Some rows run the fixed-point transform again with one setting changed, some rearrange the words
 * or bytes of the reference, and the two bit faults read the received answer to learn which bit to
 * change. Each maker returns a full set of words with a mask of the bits it can vouch for; the
 * caller does the comparing, so a maker need not prove that its variant fits.
 */
#include "check/fault_catalogue.h"

#include <array>
#include <bit>

#include "check/fixed_fft.h"

namespace brunsvoll {
namespace {

constexpr std::uint32_t kAllBits = 0xFFFFFFFFu;

// Starts a variant with all bits known and no description, which makes the diagnosis use the row's
// text. Makers that know less, or more, change those fields afterwards.
FaultVariant Known(const AnswerWords& words) {
  FaultVariant v;
  v.words = words;
  v.known.fill(kAllBits);
  return v;
}

// A variant of the transform itself.
template <FixedFftVariant kVariant>
std::optional<FaultVariant> Transform(const FaultContext& c) {
  // Starts from the frame sent, not from the reference words, because these faults act inside the
  // transform. As a template on the variant it gives each row a plain function of its own.
  return Known(AnswerWordsFor(FixedFft(c.sent, kVariant)));
}

std::optional<FaultVariant> SwapAnswerWords(const FaultContext& c) {
  AnswerWords w = c.reference;
  for (std::size_t k = 0; k < kFftSize; ++k) std::swap(w[2 * k], w[2 * k + 1]);
  return Known(w);
}

std::optional<FaultVariant> LittleEndian(const FaultContext& c) {
  AnswerWords w = c.reference;
  // The word 0001ABCD becomes CDAB0100.
  for (std::uint32_t& word : w) word = __builtin_bswap32(word);
  return Known(w);
}

// The answer as one stream of 1024 bytes, and back.
using AnswerBytes = std::array<std::uint8_t, 4 * kAnswerParts>;
// Shifts of 24, 16, 8 and 0 put the high byte first whatever the byte order of the host, as on the
// line.
AnswerBytes BytesOf(const AnswerWords& w) {
  AnswerBytes b{};
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] = static_cast<std::uint8_t>(w[i / 4] >> (24 - 8 * (i % 4)));
  return b;
}
// The inverse of BytesOf: four bytes are shifted into each word, the first ending up highest.
AnswerWords WordsOf(const AnswerBytes& b) {
  AnswerWords w{};
  for (std::size_t i = 0; i < b.size(); ++i) w[i / 4] = w[i / 4] << 8 | b[i];
  return w;
}

// One byte more before the answer: its first byte is whatever the line gave.
std::optional<FaultVariant> ByteLate(const FaultContext& c) {
  const AnswerBytes r = BytesOf(c.reference);
  AnswerBytes b{};
  for (std::size_t i = 1; i < b.size(); ++i) b[i] = r[i - 1];
  FaultVariant v = Known(WordsOf(b));
  v.known.front() = 0x00FFFFFFu;
  return v;
}

// The answer's first byte lost: its last byte is whatever came after it.
std::optional<FaultVariant> ByteEarly(const FaultContext& c) {
  const AnswerBytes r = BytesOf(c.reference);
  AnswerBytes b{};
  for (std::size_t i = 0; i + 1 < b.size(); ++i) b[i] = r[i + 1];
  FaultVariant v = Known(WordsOf(b));
  v.known.back() = 0xFFFFFF00u;
  return v;
}

std::optional<FaultVariant> BitReversedOutput(const FaultContext& c) {
  AnswerWords w{};
  for (std::size_t k = 0; k < kFftSize; ++k) {
    std::size_t r = 0;
    // Reverses the seven bits of a bin number below 128: 1 becomes 64 and 3 becomes 96. Reversing
    // twice gives the number back, so reading from `r` or writing to it would come to the same.
    for (int bit = 0; bit < 7; ++bit) r = r << 1 | (k >> bit & 1);
    w[2 * k] = c.reference[2 * r];
    w[2 * k + 1] = c.reference[2 * r + 1];
  }
  return Known(w);
}

std::string PartName(std::size_t part) {
  return "bin " + std::to_string(part / 2) +
         ((part % 2) != 0 ? "'s imaginary word" : "'s real word");
}

// One bit of one word: the first word that differs, when it differs by one
// bit (an answer that differs in more words comes as close as that bit).
std::optional<FaultVariant> FlipBit(const FaultContext& c) {
  for (std::size_t i = 0; i < kAnswerParts; ++i) {
    // Got 4099 against 3 leaves 4096, a single one at bit 12; for part 75 the description reads
    // "bit 12 of bin 37's imaginary word".
    const std::uint32_t bit = c.got[i] ^ c.reference[i];
    if (bit == 0) continue;
    if (!std::has_single_bit(bit)) return std::nullopt;
    FaultVariant v = Known(c.reference);
    v.words[i] ^= bit;
    v.description = "bit " + std::to_string(std::countr_zero(bit)) + " of " + PartName(i);
    return v;
  }
  // The answer equals the reference, so there is no bit to name.
  return std::nullopt;
}

// One bit held at one value in every word: the first word that differs gives
// the bit and its value; more than one word must differ.
std::optional<FaultVariant> StuckBit(const FaultContext& c) {
  std::size_t differing = 0;
  std::uint32_t bit = 0;
  for (std::size_t i = 0; i < kAnswerParts; ++i) {
    if (c.got[i] == c.reference[i]) continue;
    // The bit is taken from the first difference alone. Later words are merely counted; if they
    // differ in other bits, the caller's comparison with the variant shows it.
    if (++differing == 1) bit = c.got[i] ^ c.reference[i];
    if (differing == 1 && !std::has_single_bit(bit)) return std::nullopt;
  }
  // One differing word is a flip, which FlipBit describes more closely.
  if (differing < 2) return std::nullopt;
  FaultVariant v = Known(c.reference);
  bool one = false;
  for (std::size_t i = 0; i < kAnswerParts; ++i)
    if (c.got[i] != c.reference[i]) {
      // Back at the first differing word, the received bit tells the level: a 1 where the
      // reference has 0 means stuck at 1.
      one = (c.got[i] & bit) != 0;
      break;
    }
  // The bit is forced in all words, including those that already had this level and so did not
  // differ.
  for (std::uint32_t& word : v.words) word = one ? word | bit : word & ~bit;
  v.description = "bit " + std::to_string(std::countr_zero(bit)) + " stuck at " +
                  (one ? "1" : "0") + " in every word";
  return v;
}

// One departure from the reference apiece, with the other settings at their defaults. They must be
// constexpr to serve as template arguments of Transform.
constexpr FixedFftVariant kSwapHalves{.swap_input_halves = true};
constexpr FixedFftVariant kNatural{.natural_order = true};
constexpr FixedFftVariant kConjugate{.conjugate_twiddles = true};
constexpr FixedFftVariant kOffByOne{.twiddle_offset = 1};
constexpr FixedFftVariant kShift8{.shift = 8};
constexpr FixedFftVariant kShift10{.shift = 10};
constexpr FixedFftVariant kNearest{.round_nearest = true};
constexpr FixedFftVariant kSaturate{.saturate = true};
constexpr FixedFftVariant kHalve{.halve = true};

// The order of the rows matters: matches are reported in it, and the earlier row wins a tie for
// the closest. The descriptions of the last two rows are general, since their makers supply the
// exact bit.
constexpr FaultRow kCatalogue[] = {
    {"swap-input-halves", "the real and imaginary halves of the input words swapped",
     Transform<kSwapHalves>},
    {"swap-answer-words", "the real and imaginary words of the answer swapped", SwapAnswerWords},
    {"little-endian", "the answer's words in little-endian byte order", LittleEndian},
    {"byte-late", "the answer one byte late (a byte doubled or added on the line)", ByteLate},
    {"byte-early", "the answer one byte early (a byte lost on the line)", ByteEarly},
    {"natural-order", "the input loaded in natural order, not bit-reversed", Transform<kNatural>},
    {"bit-reversed-output", "the output left in bit-reversed order", BitReversedOutput},
    {"conjugate-twiddles", "conjugated twiddles (the inverse direction)", Transform<kConjugate>},
    {"twiddle-off-by-one", "the twiddle index off by one (entry mG + 1)", Transform<kOffByOne>},
    {"shift-8", "the product shifted by 8, not 9", Transform<kShift8>},
    {"shift-10", "the product shifted by 10, not 9", Transform<kShift10>},
    {"round-nearest", "the product rounded to nearest, not down", Transform<kNearest>},
    {"saturate", "saturation, not wrap, at 18 bits", Transform<kSaturate>},
    {"halve-every-stage", "every stage's results scaled by 1/2", Transform<kHalve>},
    {"flip-bit", "one bit of one word flipped", FlipBit},
    {"stuck-bit", "one bit stuck in every word", StuckBit},
};

}  // namespace

// The span views a constant table that lives as long as the program, so callers may keep it.
std::span<const FaultRow> FaultCatalogue() { return kCatalogue; }

}  // namespace brunsvoll
