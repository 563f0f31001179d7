/*
 * Reads the text forms of three faults (a flipped bit, a nudged word, the high bits) and plays
 * them in place on an answer's bytes. The parsers give nothing for malformed text, so what they do
 * return is in range. The functions that change an answer still check its bounds themselves, since
 * a caller can hand them other values.
 */
#include "tools/board/faults.h"

#include <algorithm>
#include <cstddef>

#include "core/board_frame.h"

namespace brunsvoll::board {

namespace {

// A plain decimal number of at most `digits` digits, at most `max`.
std::optional<int> Number(const std::string& text, std::size_t digits, int max) {
  // The length limit keeps std::stoi from throwing on a number too large for int. Signs and
  // spaces, which stoi would take, are refused; leading zeros pass, so 005 is 5.
  if (text.empty() || text.size() > digits ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int value = std::stoi(text);
  if (value > max) return std::nullopt;
  return value;
}

// "BIN:PART:VALUE" cut at its two colons, the bin read and the part checked.
struct BinPart {
  int bin = 0;
  bool imaginary = false;
  std::string value;
};
std::optional<BinPart> SplitBinPart(const std::string& text) {
  const auto first = text.find(':');
  // With no first colon, second becomes npos too, so one test covers both. In 5:re:12 the colons
  // are at 1 and 4. A third colon stays in the value, where Number refuses it.
  const auto second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const std::string part = text.substr(first + 1, second - first - 1);
  const auto bin = Number(text.substr(0, first), 3, 127);
  if (!bin || (part != "re" && part != "im")) return std::nullopt;
  return BinPart{*bin, part == "im", text.substr(second + 1)};
}

}  // namespace

std::optional<BitFlip> ParseBitFlip(const std::string& text) {
  const auto at = SplitBinPart(text);
  const auto bit = at ? Number(at->value, 3, 31) : std::nullopt;
  if (!bit) return std::nullopt;
  return BitFlip{at->bin, at->imaginary, *bit};
}

std::optional<Nudge> ParseNudge(const std::string& text) {
  const auto at = SplitBinPart(text);
  if (!at) return std::nullopt;
  const bool negative = at->value.starts_with('-');
  // The sign is cut off because Number takes digits only. The negative side reaches one further,
  // as 18-bit two's complement does: -131072 passes, 131072 does not.
  const auto units = Number(at->value.substr(negative ? 1 : 0), 6, negative ? 131072 : 131071);
  if (!units || *units == 0) return std::nullopt;
  return Nudge{at->bin, at->imaginary, negative ? -*units : *units};
}

std::string NudgeText(const Nudge& nudge) {
  const std::int32_t size = nudge.units < 0 ? -nudge.units : nudge.units;
  return "bin " + std::to_string(nudge.bin) +
         (nudge.imaginary ? "'s imaginary word " : "'s real word ") + std::to_string(size) +
         (size == 1 ? " unit " : " units ") + (nudge.units < 0 ? "down" : "up");
}

void ApplyNudge(std::span<std::uint8_t> answer, const Nudge& nudge) {
  using board_frame::kWordBytes;
  const std::size_t at =
      kWordBytes * (2 * static_cast<std::size_t>(nudge.bin) + (nudge.imaginary ? 1 : 0));
  // The cast above turns a negative bin into a huge offset that could wrap back into range, so the
  // bin is tested as well.
  if (nudge.bin < 0 || at + kWordBytes > answer.size()) return;
  const std::int32_t value = board_frame::FieldValue(board_frame::ReadWord(answer, at));
  // The sum wraps at 18 bits, as the board's arithmetic does.
  const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) +
                                             static_cast<std::uint32_t>(nudge.units));
  const auto bytes = board_frame::WordBytes(board_frame::FieldWord(sum));
  std::copy(bytes.begin(), bytes.end(), answer.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string BitFlipText(const BitFlip& flip) {
  return "bit " + std::to_string(flip.bit) + " of bin " + std::to_string(flip.bin) +
         (flip.imaginary ? "'s imaginary word" : "'s real word");
}

void FlipBit(std::span<std::uint8_t> answer, const BitFlip& flip) {
  if (flip.bin < 0 || flip.bit < 0 || flip.bit > 31) return;
  const std::size_t word = 2 * static_cast<std::size_t>(flip.bin) + (flip.imaginary ? 1 : 0);
  // The word's bytes go most significant first: bits 7..0 are its last byte.
  using board_frame::kWordBytes;
  // For bit 12 of bin 5's real word, word 10 ends at byte 43; 12 / 8 = 1 steps back to byte 42,
  // and the mask is 1 << 4.
  const std::size_t byte =
      kWordBytes * word + kWordBytes - 1 - static_cast<std::size_t>(flip.bit / 8);
  if (byte >= answer.size()) return;
  answer[byte] ^= static_cast<std::uint8_t>(1u << (flip.bit % 8));
}

std::optional<HighBits> ParseHighBits(const std::string& text) {
  if (text == "sign") return HighBits::kSignExtend;
  if (text == "ones") return HighBits::kOnes;
  return std::nullopt;
}

void SetHighBits(std::span<std::uint8_t> answer, HighBits high) {
  namespace bf = board_frame;
  constexpr std::uint32_t kHigh = ~bf::kFieldMask;
  constexpr std::uint32_t kSign = 1u << (bf::kFieldBits - 1);
  for (std::size_t at = 0; at + bf::kWordBytes <= answer.size(); at += bf::kWordBytes) {
    // Clearing the high bits first makes the result depend on the field alone, so kZero needs no
    // branch. With kSignExtend 0x00020000 becomes 0xFFFE0000, while 0x0001FFFF stays as it is.
    std::uint32_t word = bf::ReadWord(answer, at) & bf::kFieldMask;
    if (high == HighBits::kOnes || (high == HighBits::kSignExtend && (word & kSign) != 0))
      word |= kHigh;
    const auto bytes = bf::WordBytes(word);
    std::copy(bytes.begin(), bytes.end(), answer.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

}  // namespace brunsvoll::board
