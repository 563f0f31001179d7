// The shared workspace: the module-level variables through which the handlers
// hand data to each other. They exist once for the whole run, start zeroed and
// are never reset; each changes only when one of its writers runs.
//
// Core functions never reach for these globals themselves: they take the
// pieces they work on as parameters, and the window's handlers pass these.
#pragma once

#include <termios.h>

#include <array>
#include <cassert>
#include <cstdint>
#include <memory>

#include "app/filelayer.h"

namespace brunsvoll {

inline constexpr int kTxBufSize = 8192;
inline constexpr int kRxBufSize = 4096;
inline constexpr int kRxHexSize = 4096;
inline constexpr int kFftSize = 128;

// A fixed array whose positions run from 1 to N, as `ifft_in_r` and
// `ifft_in_i` are numbered.
template <class T, int N>
class OneBasedArray {
 public:
  T& operator[](int position) {
    assert(position >= 1 && position <= N);
    return items_[static_cast<std::size_t>(position - 1)];
  }
  const T& operator[](int position) const {
    assert(position >= 1 && position <= N);
    return items_[static_cast<std::size_t>(position - 1)];
  }
  static constexpr int first() { return 1; }
  static constexpr int last() { return N; }
  const std::array<T, N>& items() const { return items_; }

 private:
  std::array<T, N> items_{};
};

// The variables of "Convert to bin".
struct ConversionVars {
  std::unique_ptr<File> asm_file;  // the script while it is read
  std::unique_ptr<File> bin_file;  // the binary file while it is written
  std::uint8_t rd_char = 0;        // the byte just read from the script
  std::int32_t rd_result = 0;      // last one-byte read: 1, 0 end of file, -1 error
  std::int32_t hex_count = 0;      // characters kept by the last conversion
  std::int32_t conv_len = 0;       // bytes produced by the last conversion
};
inline ConversionVars conversion;

// The image to transmit, and the count "Send" transmits (set by "Convert to
// bin" only; "Send binary" loads tx_buf without changing it).
inline std::array<std::uint8_t, kTxBufSize> tx_buf{};
inline std::int32_t tx_len = 0;

// The serial port. A POSIX descriptor: since descriptor 0 is standard input,
// "no port" is -1 rather than 0.
inline int com_handle = -1;
inline termios com_dcb{};

// Reception: the bytes of the last read, and their hex text. rx_hex has no
// terminator and no line structure; it starts as all NUL.
inline std::array<std::uint8_t, kRxBufSize> rx_buf{};
inline std::array<char, kRxHexSize> rx_hex{};

// The 128-point workbench: the transform input (position n holds sample n)
// and the rounded result of the last transform (positions 1 to 128).
inline std::array<float, kFftSize> fft_r{};
inline std::array<float, kFftSize> fft_i{};
inline OneBasedArray<std::int32_t, kFftSize> ifft_in_r;
inline OneBasedArray<std::int32_t, kFftSize> ifft_in_i;

}  // namespace brunsvoll
