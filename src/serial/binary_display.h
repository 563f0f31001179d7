// "Display binary": the binary file that "Send binary" sends, listed as the
// reception listing lists what comes back, so that the two read side by
// side. Nothing of the workspace is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/filelayer.h"
#include "core/sizes.h"

namespace brunsvoll {

struct BinaryFileHead {
  std::vector<std::uint8_t> bytes;  // the first bytes, at most kTxBufSize of them
  std::uint64_t size = 0;           // the file's whole size
};

// Opens `path` through the file layer (locked, regular files only), reads
// its first `limit` bytes and learns its size. A read error is a failure
// like a failed open: nothing is listed from a file that cannot be read.
Result<BinaryFileHead> ReadBinaryFileHead(FileLayer& files, const std::string& path,
                                          std::size_t limit = kTxBufSize);

// "N bytes of binary file NAME displayed", or "8192 of N bytes ..." when only
// the first bytes are shown.
std::string BinaryDisplayedText(std::size_t shown, std::uint64_t size, std::string_view name);

}  // namespace brunsvoll
