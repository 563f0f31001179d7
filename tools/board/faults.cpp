#include "tools/board/faults.h"

#include <algorithm>
#include <cstddef>

#include "core/board_frame.h"

namespace brunsvoll::board {

std::optional<BitFlip> ParseBitFlip(const std::string& text) {
  const auto number = [](const std::string& digits, int max) -> std::optional<int> {
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    const int value = std::stoi(digits);
    if (value > max) return std::nullopt;
    return value;
  };
  const auto first = text.find(':');
  const auto second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const std::string part = text.substr(first + 1, second - first - 1);
  const auto bin = number(text.substr(0, first), 127);
  const auto bit = number(text.substr(second + 1), 31);
  if (!bin || !bit || (part != "re" && part != "im")) return std::nullopt;
  return BitFlip{*bin, part == "im", *bit};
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
    std::uint32_t word = bf::ReadWord(answer, at) & bf::kFieldMask;
    if (high == HighBits::kOnes || (high == HighBits::kSignExtend && (word & kSign) != 0))
      word |= kHigh;
    const auto bytes = bf::WordBytes(word);
    std::copy(bytes.begin(), bytes.end(), answer.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

}  // namespace brunsvoll::board
