// "Send" and "Send binary": images to the board, byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/filelayer.h"
#include "core/sizes.h"
#include "serial/line.h"

namespace brunsvoll {

// Writes the first `tx_len` bytes of `tx_buf` (never more than it holds) in
// one bounded write; gives how many the port took.
Result<std::size_t> Transmit(Line& line, const std::array<std::uint8_t, kTxBufSize>& tx_buf,
                             std::int32_t tx_len);

// Loads the file `path` into `tx_buf` from position 0, byte by byte, until its
// end or until `tx_buf` is full: a longer file is read up to its first 8192
// bytes only. Returns the count read; fails (with `tx_buf` unchanged) when
// the file cannot be opened: missing, locked, or not a regular file. The file
// is closed again before this returns.
Result<std::size_t> LoadBinaryFile(FileLayer& files, const std::string& path,
                                   std::array<std::uint8_t, kTxBufSize>& tx_buf);

// The status lines of "Send" and "Send binary".
std::string TransmittedText(std::size_t sent);
std::string SentBinaryText(std::size_t read, std::size_t sent);

}  // namespace brunsvoll
