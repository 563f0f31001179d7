// brunsvoll-board's command line, parsed into what the board does, or into
// the reason it refuses to start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/board/faults.h"

namespace brunsvoll::board {

struct Options {
  std::string link = "COM7";
  bool make_link = true;
  bool fast = false;
  bool echo = false;
  std::optional<BitFlip> flip;
  std::vector<Nudge> nudges;         // --nudge, in the order given
  std::optional<std::size_t> fault;  // an index into Faults() (fault_play.h)
  HighBits high_bits = HighBits::kZero;
  bool zeros = false;  // every answer 1024 zero bytes
  std::uint32_t baud = 19200;
  bool rtl = false;  // the RTL's engine in place of the C++ transform
};

// What the command line asks for. Parsing stops at the first option that
// ends it: --help, --version, or one it refuses.
struct ParsedOptions {
  enum class Action { kServe, kHelp, kVersion, kRefuse };
  Action action = Action::kServe;
  Options options;
  // For kRefuse: why, one sentence without the program's name, as
  // "unknown option --bogus".
  std::string error;
};

// The arguments after the program's name.
ParsedOptions ParseOptions(std::span<const std::string> args);

}  // namespace brunsvoll::board
