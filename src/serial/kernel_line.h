// The kernel's own terminal record (struct termios2), which carries a rate as
// a number of baud instead of one of the fixed rate codes, so that a port
// can run at any rate its driver takes. Its header cannot be included beside
// <termios.h>, so its fields are mirrored here and copied in kernel_line.cpp.
#pragma once

#include <cstdint>

#include "core/result.h"

namespace brunsvoll {

inline constexpr int kKernelControlChars = 19;

struct KernelLine {
  std::uint32_t iflag = 0, oflag = 0, cflag = 0, lflag = 0;
  std::uint8_t line = 0;
  std::uint8_t cc[kKernelControlChars] = {};
  std::uint32_t ispeed = 0, ospeed = 0;
};

// The rate-code value that says "the rate is in ispeed/ospeed".
std::uint32_t KernelOtherRate();

// TCGETS2 and TCSETS2 (at once, like TCSANOW).
Result<> ReadKernelLine(int fd, KernelLine& line);
Result<> WriteKernelLine(int fd, const KernelLine& line);

}  // namespace brunsvoll
