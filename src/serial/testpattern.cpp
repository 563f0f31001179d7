/*
 * Fills the received-data text with a fixed pattern and lists it again as numbered lines. Both
 * functions count from position 1 of the array, and the listing shows whatever the array holds at
 * that moment.
 */
#include "serial/testpattern.h"

#include <string_view>

#include "core/numtext.h"

namespace brunsvoll {
namespace {

constexpr std::string_view kBlock = "0000003F000000ABFFFFFFC100000000";
constexpr int kBlocks = 64;
constexpr int kRecords = 128;
constexpr int kWordChars = 8;

}  // namespace

void WriteTestPattern(std::array<char, kRxHexSize>& rx_hex) {
  for (int b = 0; b < kBlocks; ++b) kBlock.copy(rx_hex.data() + 32 * b + 1, kBlock.size());
}

std::vector<std::string> TestPatternListing(const std::array<char, kRxHexSize>& rx_hex) {
  std::vector<std::string> lines;
  lines.reserve(kRecords);
  for (int k = 1; k <= kRecords; ++k) {
    // Record 2 starts at 17: its words are at 17 to 24 and 25 to 32.
    const char* record = rx_hex.data() + 16 * (k - 1) + 1;
    lines.push_back(IntToStr(k) + "   " + std::string(record, kWordChars) + "   " +
                    std::string(record + kWordChars, kWordChars));
  }
  return lines;
}

}  // namespace brunsvoll
