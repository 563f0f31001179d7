// The faults the virtual board can play (brunsvoll-board --fault NAME), for
// trying the workbench's diagnosis of an answer: each is a mistake a real
// fixed-point FFT or its serial link makes, played here on the board's own
// transform, apart from the workbench's check.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brunsvoll::board {

struct FaultPlay {
  const char* name;  // as --fault takes it
  const char* help;  // one line for --help
};

// Every fault, in the order --help lists them.
std::span<const FaultPlay> Faults();
// The index into Faults() of `name`, or nothing.
std::optional<std::size_t> FaultByName(std::string_view name);

// The bytes the board sends for one frame of 128 words when it has fault
// `fault` (an index into Faults()).
std::vector<std::uint8_t> FaultyAnswer(std::size_t fault,
                                       std::span<const std::uint32_t, 128> words);

}  // namespace brunsvoll::board
