/*
 * Fills the caller's fixed-size buffers with the bytes sent and then the bytes received, cutting
 * each copy to the room there is.
 */
#include "serial/capture.h"

#include <algorithm>
#include <cstddef>

namespace brunsvoll {

void KeepTransmission(std::span<const std::uint8_t> sent,
                      std::array<std::uint8_t, kTxBufSize>& sent_copy, std::int32_t& sent_len,
                      std::int32_t& answer_len) {
  const std::size_t n = std::min(sent.size(), sent_copy.size());
  std::copy_n(sent.begin(), n, sent_copy.begin());
  sent_len = static_cast<std::int32_t>(n);
  answer_len = 0;
}

void KeepReception(std::span<const std::uint8_t> bytes,
                   std::array<std::uint8_t, kAnswerBufSize>& answer_buf, std::int32_t& answer_len) {
  // A length outside the buffer is pulled into range first, so that the subtraction below cannot
  // wrap.
  const std::size_t have = static_cast<std::size_t>(
      std::clamp<std::int32_t>(answer_len, 0, static_cast<std::int32_t>(answer_buf.size())));
  // With 10 places left and 16 bytes given, the first 10 are kept.
  const std::size_t n = std::min(bytes.size(), answer_buf.size() - have);
  std::copy_n(bytes.begin(), n, answer_buf.begin() + static_cast<std::ptrdiff_t>(have));
  answer_len = static_cast<std::int32_t>(have + n);
}

}  // namespace brunsvoll
