// The campaign's frames: the built-in suites and the frame every name stands
// for.
//
// A frame is what the board takes: the start byte 33 hex, the address
// 00008000, the word count 128, then 128 big-endian words, each the
// imaginary part in bits 31..16 and the real part in bits 15..0 (16-bit two's
// complement, units of 2^-9). Every built-in frame is named, and the name
// alone gives the frame back (FrameByName), so a failure found overnight can
// be sent again by hand:
//
//   impulse-P-A        sample P (0..127) is A (-32768..32767), the rest 0
//   cos-K-A, sin-K-A   harmonic K (1..64) of amplitude A alone, the cosine in
//                      the real part, the sine in the imaginary part (as the
//                      generator's "cos X"/"sin X"), rounded to whole units
//   cos-im-K-A         harmonic K's cosine in the imaginary part (the
//                      harmonics suite's bin 64 there: its sine is zero)
//   constant-L         every real sample L
//   constant-im-L      every imaginary sample L
//   random-S-I         mix I of the random suite with seed S: a few complex
//                      exponentials with random bins, phases and amplitudes
//                      whose amplitudes add up to at most 640 units, so that
//                      every exact bin stays inside the 18-bit range
//   edge-NAME          the edge frames (EdgeNames)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/board_frame.h"

namespace brunsvoll::campaign {

inline constexpr std::size_t kFrameSize = board_frame::kFftFrameBytes;
using FrameBytes = std::array<std::uint8_t, kFrameSize>;

// 128 samples, real and imaginary parts, as 16-bit values.
struct Samples {
  std::array<std::int16_t, 128> re{};
  std::array<std::int16_t, 128> im{};
};

// The frame of 128 samples.
FrameBytes EncodeFrame(const Samples& samples);

// The frame a built-in name stands for, or nothing for a name that is none.
std::optional<FrameBytes> FrameByName(std::string_view name);

// A built-in suite: a name ("impulses", "random:20:7", or a built-in frame's
// name, a suite of that one frame) and its frames' names, made on demand so
// that a suite of any size costs nothing until it runs. SEED in random:N:SEED
// and random-S-I is any unsigned 64-bit number.
class BuiltinSuite {
 public:
  // The suite of a name, or nothing; `error` then says why.
  static std::optional<BuiltinSuite> Named(std::string_view name, std::string& error);

  const std::string& name() const { return name_; }
  std::size_t size() const;
  std::string FrameName(std::size_t i) const;

 private:
  enum class Kind { kImpulses, kHarmonics, kConstant, kRandom, kEdges, kFrame };
  BuiltinSuite(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  Kind kind_;
  std::string name_;
  std::uint64_t count_ = 0;
  std::uint64_t seed_ = 0;
};

// The built-in suites' names, for help texts and dialogs.
inline constexpr const char* kBuiltinSuiteNames[] = {"impulses", "harmonics", "constant", "edges",
                                                     "random:N:SEED"};

// The names of the edge frames, in the suite's order.
const std::vector<std::string>& EdgeNames();

}  // namespace brunsvoll::campaign
