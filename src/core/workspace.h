// The shared workspace: the module-level variables through which the handlers
// hand data to each other. They exist once for the whole run, start zeroed and
// are never reset; each changes only when one of its writers runs.
//
// They live in their own namespace, brunsvoll::workspace, so that a core
// function's parameter of the same name never silently stands in for one.
// Core functions never reach for these globals themselves: they take the
// pieces they work on as parameters, and the window's handlers pass these.
// Each variable below names its writers and its readers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/filelayer.h"
#include "core/onebased_array.h"
#include "core/sizes.h"

namespace brunsvoll {

// The variables of "Convert to bin".
struct ConversionVars {
  std::unique_ptr<File> asm_file;  // the script while it is read
  std::unique_ptr<File> bin_file;  // the binary file while it is written
  std::uint8_t rd_char = 0;        // the byte just read from the script
  std::int32_t rd_result = 0;      // last one-byte read: 1, 0 end of file, -1 error
  std::int32_t hex_count = 0;      // characters kept by the last conversion
  std::int32_t conv_len = 0;       // bytes produced by the last conversion
};

namespace workspace {

// Written and read by "Convert to bin" alone; both files are closed again
// before it returns.
inline ConversionVars conversion;

// The image to transmit.
//   tx_buf  written by "Convert to bin" (the image) and "Send binary" (the
//           file it sends); read by "Send" and "Send binary".
//   tx_len  written by "Convert to bin" only ("Send binary" loads tx_buf
//           without changing it); read by "Send".
inline std::array<std::uint8_t, kTxBufSize> tx_buf{};
inline std::int32_t tx_len = 0;

// The serial port that "Connect" opens, with its settings, is the window's
// port session (app/portsession.h): "Send", "Send binary", "Receive" and the
// acquisition ticks use its line.

// Reception.
//   rx_buf  the bytes of the last read; written and read by "Receive" and
//           each acquisition tick.
//   rx_hex  their hex text, with no terminator and no line structure (all
//           NUL at start); written by "Receive", the ticks and "Test"; read
//           by "Test" and by the graph window's "Converted data".
inline std::array<std::uint8_t, kRxBufSize> rx_buf{};
inline std::array<char, kRxHexSize> rx_hex{};

// The 128-point workbench.
//   fft_r, fft_i          the transform input (element n holds sample n);
//                         written by "Generate input for FFT/IFFT"; read by
//                         "Calculate FFT/IFFT/Input for IFFT", the script
//                         writer and the graph window's "Input data".
//   ifft_in_r, ifft_in_i  the rounded result of the last transform
//                         (positions 1 to 128); written by "Calculate";
//                         read by "Generate" under "IFFT", the script writer
//                         and the graph window.
inline std::array<float, kFftSize> fft_r{};
inline std::array<float, kFftSize> fft_i{};
inline OneBasedArray<std::int32_t, kFftSize> ifft_in_r;
inline OneBasedArray<std::int32_t, kFftSize> ifft_in_i;

// The check of the board's answer ("Check the board's answer").
//   sent_copy, sent_len      the bytes the last "Send" or "Send binary"
//                            actually transmitted (the count its status line
//                            showed); written by both; read by the check.
//   answer_buf, answer_len   every byte received since that transmission, in
//                            order, up to 8192; emptied by "Send" and "Send
//                            binary", appended to by "Receive" and each
//                            acquisition tick; read by the check.
//   check_tolerance          the largest |error| that passes, in units of
//                            2^-9; 64 at start; written by "Check tolerance";
//                            read by the check.
//   check_tolerance_fixed    whether "Check tolerance" set it: until then the
//                            check judges by its default rule (64, raised to
//                            the reference FFT's own error on the frame).
inline std::array<std::uint8_t, kTxBufSize> sent_copy{};
inline std::int32_t sent_len = 0;
inline std::array<std::uint8_t, kAnswerBufSize> answer_buf{};
inline std::int32_t answer_len = 0;
// The input the port's driver reported lost during those receptions (its
// overrun counts); emptied and added to with answer_buf; read by the check.
inline std::uint64_t answer_overruns = 0;
inline std::int32_t check_tolerance = 64;
inline bool check_tolerance_fixed = false;

}  // namespace workspace
}  // namespace brunsvoll
