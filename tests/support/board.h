// A pseudo-terminal whose one end plays the board: the program opens the
// other end by its name, as it would open a serial port.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brunsvoll::testing {

class Board {
 public:
  // Both ends raw (no echo, no line editing), so bytes pass unchanged even
  // before the program sets the line up.
  Board();
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // The name the program opens ("/dev/pts/N").
  const std::string& name() const { return name_; }
  // The test's own descriptor on the program's end: for reading the line's
  // settings, and for filling the queue towards the board.
  int line() const { return line_; }

  // Writes all of `bytes` towards the program.
  void Send(std::string_view bytes);
  // What the program sent: reads until `count` bytes came or `timeout`
  // passed since the call.
  std::string Take(std::size_t count, std::chrono::milliseconds timeout);
  // Reads until nothing more arrives for `quiet`.
  std::string TakeAll(std::chrono::milliseconds quiet);
  // The board's end goes away, as a USB adapter that is pulled out.
  void Unplug();

 private:
  int board_ = -1;
  int line_ = -1;
  std::string name_;
};

// A known byte stream: `count` bytes of a fixed pseudo-random sequence from
// position `start`, so that a lost, doubled or reordered byte shows.
std::string Stream(std::size_t count, std::size_t start = 0);

// Two upper-case hex digits per byte.
std::string Hex(std::string_view bytes);

// The hex dump a read of `bytes` should list, built from the rule's other
// end: the hex text cut into lines of 64 characters, each line into groups
// of 8 that are followed by three spaces, except an incomplete last group;
// the line after the last full one is always there, even when empty.
std::vector<std::string> DumpLines(std::string_view bytes);
// The dump of a read that continues an answer at the place `start` (0 to 31)
// of a line: the dump of that line's earlier bytes and the read together,
// the earlier bytes' digits and gaps blanked.
std::vector<std::string> DumpLines(std::string_view bytes, std::size_t start);

// The bytes of a hex text, all non-hex characters (the listing's spaces)
// skipped.
std::string HexToBytes(std::string_view hex);

}  // namespace brunsvoll::testing
