// What the check of the board's answer compares, kept as the serial
// handlers run: a transmission copies the bytes it sent and empties the
// answer; each read appends its bytes to the answer, as far as `answer_buf`
// reaches.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/sizes.h"

namespace brunsvoll {

void KeepTransmission(std::span<const std::uint8_t> sent,
                      std::array<std::uint8_t, kTxBufSize>& sent_copy, std::int32_t& sent_len,
                      std::int32_t& answer_len);
void KeepReception(std::span<const std::uint8_t> bytes,
                   std::array<std::uint8_t, kAnswerBufSize>& answer_buf, std::int32_t& answer_len);

}  // namespace brunsvoll
