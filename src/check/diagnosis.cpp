/*
 * Decides whether an answer is the fixed-point reference bit for bit and, if not, tries the fault
 * catalogue on it. The bytes first become words through FrameWordsOf and AnswerWordsOf; Diagnose
 * then computes the reference, records the first difference and has MatchFaults compare the answer
 * with the variant of each row that offers one. The text functions at the end read the resulting
 * Diagnosis and compute nothing anew, so they can be called later or not at all.
 */
#include "check/diagnosis.h"

#include "check/fault_catalogue.h"
#include "check/fixed_fft.h"
#include "core/board_frame.h"

namespace brunsvoll {
namespace {

namespace bf = board_frame;

// Counts words, not bits: a word with several wrong bits adds 1. Bits outside `known` are ignored,
// so with a mask of 00FFFFFF the words 12345678 and 00345678 count as equal.
int DifferingParts(const FaultVariant& v, const AnswerWords& got) {
  int n = 0;
  for (std::size_t i = 0; i < kAnswerParts; ++i) n += ((v.words[i] ^ got[i]) & v.known[i]) != 0;
  return n;
}

// Fills the digits from the right, so leading zeros stay: 3FFFF gives "0003FFFF".
std::string Hex8(std::uint32_t word) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, word >>= 4) s[static_cast<std::size_t>(i)] = kDigits[word & 15];
  return s;
}

std::string PartsText(int n) {
  return std::to_string(n) + (n == 1 ? " part differs" : " parts differ");
}

}  // namespace

std::optional<FrameWords> FrameWordsOf(std::span<const std::uint8_t> sent) {
  // The size is tested first; the reads after it rely on that to stay inside the span.
  if (sent.size() != bf::kFftFrameBytes || sent[0] != bf::kStart ||
      bf::ReadWord(sent, bf::kCountAt) != bf::kFftWords)
    return std::nullopt;
  FrameWords words{};
  for (std::size_t n = 0; n < kFftSize; ++n)
    words[n] = bf::ReadWord(sent, bf::kHeaderBytes + bf::kWordBytes * n);
  return words;
}

std::optional<AnswerWords> AnswerWordsOf(std::span<const std::uint8_t> received) {
  // Surplus bytes are allowed and ignored; too few give nothing rather than a partly filled
  // answer.
  if (received.size() < bf::kAnswerBytes) return std::nullopt;
  AnswerWords words{};
  for (std::size_t i = 0; i < kAnswerParts; ++i)
    words[i] = bf::ReadWord(received, bf::kWordBytes * i);
  return words;
}

namespace {

// The faults of the catalogue that reproduce `got` exactly, or the closest.
void MatchFaults(const FrameWords& sent, const AnswerWords& reference, const AnswerWords& got,
                 Diagnosis& d) {
  const FaultContext context{sent, reference, got};
  for (const FaultRow& row : FaultCatalogue()) {
    const std::optional<FaultVariant> variant = row.make(context);
    // A row gives nothing when its fault cannot explain this answer, as when flip-bit finds two
    // bits changed in the first differing word.
    if (!variant) continue;
    // A variant that knows its details, such as which bit, brings its own description; otherwise
    // the row's general one is used.
    FaultMatch m{row.name, variant->description.empty() ? row.description : variant->description,
                 DifferingParts(*variant, got)};
    if (m.differing_parts == 0) {
      // Matches are all kept, since several faults can give the same words. The strict comparison
      // below keeps the earlier row on a tie for the closest.
      d.matches.push_back(std::move(m));
    } else if (!d.closest || m.differing_parts < d.closest->differing_parts) {
      d.closest = std::move(m);
    }
  }
  // A near miss may have been noted before the first match was found; it means nothing beside an
  // exact one.
  if (!d.matches.empty()) d.closest.reset();
}

}  // namespace

Diagnosis Diagnose(const FrameWords& sent, const AnswerWords& received) {
  Diagnosis d;
  const AnswerWords reference = AnswerWordsFor(FixedFft(sent));
  // Each word as a sound board sends it: the reference's words have bits
  // 31..18 zero.
  AnswerWords values = received;
  // A word of -5 sent as FFFFFFFB is compared as 0003FFFB.
  for (std::uint32_t& word : values) word = bf::WithoutSignExtension(word);
  for (std::size_t i = 0; i < kAnswerParts; ++i) {
    if (values[i] == reference[i]) continue;
    // The old count is tested, so just the first difference is recorded. Index 75 is bin 37,
    // imaginary. The word is kept from `received`, before its sign extension was removed.
    if (d.differing_parts++ == 0)
      d.first_difference = PartDifference{{static_cast<int>(i / 2), (i % 2) != 0},
                                          bf::FieldValue(values[i]),
                                          bf::FieldValue(reference[i]),
                                          received[i],
                                          reference[i]};
  }
  d.bit_exact = d.differing_parts == 0;
  if (d.bit_exact) return d;
  // A fault of the line is seen in the words as they came (a little-endian
  // word can look like a sign extension); a fault of a board that
  // sign-extends, in its values.
  MatchFaults(sent, reference, received, d);
  // A second pass pays only if removing sign extensions changed some word; otherwise it would
  // repeat the first.
  if (d.matches.empty() && values != received) {
    Diagnosis by_value;
    MatchFaults(sent, reference, values, by_value);
    // `d.closest` has a value here: nothing matched, and rows such as the transform variants
    // always offer one. On a tie the result for the words as received stands.
    if (!by_value.matches.empty() ||
        (by_value.closest && by_value.closest->differing_parts < d.closest->differing_parts)) {
      d.matches = std::move(by_value.matches);
      d.closest = std::move(by_value.closest);
    }
  }
  return d;
}

std::string BitExactText(const Diagnosis& d) {
  if (d.bit_exact) return "yes";
  // Needs a Diagnosis filled by Diagnose, which sets `first_difference` whenever the answer is not
  // bit-exact; a default-made one has none.
  const PartDifference& f = *d.first_difference;
  // Words that read the same value differ in bits 31..18: show the words.
  const bool same_value = f.board == f.reference;
  const auto shown = [same_value](std::int32_t value, std::uint32_t word) {
    return same_value ? "word " + Hex8(word) : std::to_string(value);
  };
  return "no: " + std::to_string(d.differing_parts) + " of 256 parts differ, the first at bin " +
         std::to_string(f.part.bin) + (f.part.imaginary ? " im" : " re") + " (board " +
         shown(f.board, f.board_word) + ", reference " + shown(f.reference, f.reference_word) + ")";
}

std::string FaultText(const Diagnosis& d) {
  if (d.bit_exact) return "none";
  if (d.matches.empty()) {
    if (!d.closest) return "no fault of the catalogue reproduces the answer";
    return "no fault of the catalogue reproduces the answer; closest: " + d.closest->description +
           " (" + PartsText(d.closest->differing_parts) + ")";
  }
  std::string text = "the answer is the reference with: ";
  for (std::size_t i = 0; i < d.matches.size(); ++i)
    text += (i ? ", or " : "") + d.matches[i].description;
  return text;
}

std::string FaultNames(const Diagnosis& d) {
  std::string names;
  for (const FaultMatch& m : d.matches) names += (names.empty() ? "" : ", ") + m.name;
  return names;
}

// Leaves out the closest fault and its count, so that answers no fault explains share the one key
// "unknown".
std::string FaultKey(const Diagnosis& d) {
  if (d.bit_exact) return "none";
  if (d.matches.empty()) return "unknown";
  std::string key;
  for (const FaultMatch& m : d.matches)
    key += (key.empty() ? "" : ", or ") + m.name + ": " + m.description;
  return key;
}

}  // namespace brunsvoll
