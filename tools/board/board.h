// The virtual board behind brunsvoll-board: it cuts the byte stream into
// frames and answers a frame of 128 words with its fixed-point FFT; other
// frames, and bytes that form no frame, are reported and answered with
// nothing. The wire layout is core/board_frame.h; the protocol is described
// in docs/board-protocol.md.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/board_frame.h"

namespace brunsvoll::board {

struct Frame {
  std::uint32_t address = 0;
  std::vector<std::uint32_t> words;
};

// Cuts a byte stream into frames, however it is split into reads. Whatever
// does not form a frame is described in `reports`.
class FrameParser {
 public:
  // Consumes bytes; returns the frames they complete, in order.
  std::vector<Frame> Feed(std::span<const std::uint8_t> bytes);
  // The line went quiet: a frame begun and not finished is dropped.
  void Idle();
  bool InFrame() const { return state_ != State::kStart; }

  // Reports since the last call, one sentence each.
  std::vector<std::string> TakeReports();

 private:
  enum class State { kStart, kHeader, kWords };
  void ReportJunk();

  State state_ = State::kStart;
  std::size_t junk_ = 0;
  std::uint32_t header_[2] = {0, 0};
  int header_bytes_ = 0;
  std::uint32_t count_ = 0;
  std::uint32_t word_ = 0;
  int word_bytes_ = 0;
  Frame frame_;
  std::vector<std::string> reports_;
};

// The 128 bins of the board's FFT of one frame's words (each word's halves
// are 16-bit values with nine fractional bits).
struct Bins {
  std::int32_t re[128];
  std::int32_t im[128];
};
Bins BoardFft(std::span<const std::uint32_t, 128> words);

// A transform of one frame's 128 words into its 128 bins: BoardFft, or one
// that plays a fault of the board's arithmetic (fault_play.h).
using Transform = Bins (*)(std::span<const std::uint32_t, 128> words);

// The answer to a frame: the transform of a 128-word frame as 1024 bytes,
// nothing for any other frame (with a report).
std::vector<std::uint8_t> Answer(const Frame& frame, std::vector<std::string>& reports,
                                 Transform transform = BoardFft);

// Bins as the answer's 1024 bytes.
std::vector<std::uint8_t> EncodeBins(const Bins& bins);

}  // namespace brunsvoll::board
