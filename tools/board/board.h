// The virtual board behind brunsvoll-board: its frame format and answer.
//
// A frame is the byte 33 hex, a 32-bit big-endian address, a 32-bit
// big-endian word count N, then N 32-bit big-endian words. For N = 128 the
// board runs its fixed-point FFT and answers with 128 bins, each a real word
// then an imaginary word, big-endian, the 18-bit two's-complement value in
// bits 17..0 and bits 31..18 zero. Other frames, and bytes that form no
// frame, are reported and answered with nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brunsvoll::board {

inline constexpr std::uint8_t kFrameStart = 0x33;
inline constexpr std::uint32_t kFftWords = 128;
// The most words an image of the workbench's 8192-byte buffer can carry.
inline constexpr std::uint32_t kMaxWords = (8192 - 9) / 4;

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

// The answer to a frame: the FFT of a 128-word frame as 1024 bytes, nothing
// for any other frame (with a report).
std::vector<std::uint8_t> Answer(const Frame& frame, std::vector<std::string>& reports);

// The 128 bins of the board's FFT of one frame's words: each input word holds
// the imaginary half in bits 31..16 and the real half in bits 15..0, 16-bit
// two's-complement values with nine fractional bits.
struct Bins {
  std::int32_t re[128];
  std::int32_t im[128];
};
Bins BoardFft(std::span<const std::uint32_t, 128> words);

// Bins as the answer's 1024 bytes.
std::vector<std::uint8_t> EncodeBins(const Bins& bins);

}  // namespace brunsvoll::board
