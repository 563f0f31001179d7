// The faults the virtual board can play (brunsvoll-board --fault NAME), for
// trying the workbench's diagnosis of an answer: each is a mistake a real
// fixed-point FFT or its serial link makes, played here apart from the
// workbench's check. A fault is played where it happens: a fault of the
// arithmetic in the C++ board's transform (FaultTransform), a fault of the
// line or of the answer's bits on the answer an engine gave (PlayOnAnswer),
// so that each frame is transformed once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tools/board/board.h"

namespace brunsvoll::board {

struct FaultPlay {
  const char* name;  // as --fault takes it
  const char* help;  // one line for --help
  // A fault of the line: of how the answer's bytes, words and bins leave
  // the board, played on whatever answer the engine gave, so any engine
  // plays it. The others (the arithmetic, the result's bits) are the C++
  // board's own: a board of another engine has its own arithmetic, and a
  // fault of it is planted there.
  bool of_the_line;
};

// Every fault, in the order --help lists them.
std::span<const FaultPlay> Faults();
// The index into Faults() of `name`, or nothing.
std::optional<std::size_t> FaultByName(std::string_view name);

// The transform the C++ board runs with fault `fault` (an index into
// Faults()): BoardFft for a fault played on the answer.
Transform FaultTransform(std::size_t fault);

// Plays fault `fault` on an answer of 1024 bytes; nothing to do for a fault
// of the transform.
void PlayOnAnswer(std::size_t fault, std::vector<std::uint8_t>& answer);

// The bytes the C++ board sends for one frame of 128 words when it has fault
// `fault`.
std::vector<std::uint8_t> FaultyAnswer(std::size_t fault,
                                       std::span<const std::uint32_t, 128> words);

}  // namespace brunsvoll::board
