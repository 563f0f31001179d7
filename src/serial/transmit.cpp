/*
 * Sends the transmit buffer to a line, fills that buffer from a file, and words the status texts
 * for both. The two steps meet only in the buffer and the byte count, which the caller carries
 * from one to the other.
 */
#include "serial/transmit.h"

#include <algorithm>

#include "core/numtext.h"
#include "serial/port.h"

namespace brunsvoll {

Result<std::size_t> Transmit(Line& line, const std::array<std::uint8_t, kTxBufSize>& tx_buf,
                             std::int32_t tx_len) {
  // Clamped while still signed: a length of -1 becomes 0 here, but would turn into a huge count if
  // converted first.
  const auto count = static_cast<std::size_t>(std::clamp(tx_len, 0, kTxBufSize));
  return line.Write(std::span(tx_buf.data(), count),
                    std::chrono::milliseconds(kCommTimeouts.write_constant_ms));
}

Result<std::size_t> LoadBinaryFile(FileLayer& files, const std::string& path,
                                   std::array<std::uint8_t, kTxBufSize>& tx_buf) {
  const Result<std::unique_ptr<File>> file = files.OpenRead(path);
  if (!file) return {file.error};
  std::size_t n = 0;
  std::uint8_t byte = 0;
  // A read error ends the load as the end of the file does.
  while (n < tx_buf.size() && file.value->ReadByte(byte).value == 1) tx_buf[n++] = byte;
  return {0, n};
}

std::string TransmittedText(std::size_t sent) {
  return IntToStr(static_cast<std::int64_t>(sent)) + " bytes transmitted";
}

// Gives for example "12 bytes read from binary file 12 bytes transmitted".
std::string SentBinaryText(std::size_t read, std::size_t sent) {
  return IntToStr(static_cast<std::int64_t>(read)) + " bytes read from binary file " +
         TransmittedText(sent);
}

}  // namespace brunsvoll
