// "Test": a fixed received-data pattern, for trying the graph window's
// display of received data without a board.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/sizes.h"

namespace brunsvoll {

// Writes positions 1 to 2048 of `rx_hex`: 64 blocks of the words 0000003F,
// 000000AB, FFFFFFC1, 00000000, so that 16-character record j (at 16j + 1)
// holds a real and an imaginary word. Position 0 and positions from 2049 on
// are left alone.
void WriteTestPattern(std::array<char, kRxHexSize>& rx_hex);

// The 128 numbered lines of the pattern's listing, read from `rx_hex`: k,
// three spaces, the real word of record k - 1, three spaces, its imaginary
// word.
std::vector<std::string> TestPatternListing(const std::array<char, kRxHexSize>& rx_hex);

}  // namespace brunsvoll
