/*
 * Checks how sent and received bytes are kept for later use in two fixed buffers with their
 * lengths. A transmission replaces the sent copy and sets the answer length to 0, and the
 * receptions after it append until the answer buffer is full. The test runs one such cycle past
 * the limit and then starts the next.
 */
#include "serial/capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace brunsvoll {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Capture, TheCapturedBytesFollowEachTransmissionAndRead) {
  std::array<std::uint8_t, kTxBufSize> sent_copy{};
  std::array<std::uint8_t, kAnswerBufSize> answer{};
  std::int32_t sent_len = 0, answer_len = 0;
  Bytes frame(521);  // a frame of 128 words
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7);
  KeepTransmission(frame, sent_copy, sent_len, answer_len);
  EXPECT_EQ(sent_len, 521);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), sent_copy.begin()));

  const Bytes first(3000, 0x11), second(3000, 0x22), third(3000, 0x33);
  KeepReception(first, answer, answer_len);
  KeepReception(second, answer, answer_len);
  EXPECT_EQ(answer_len, 6000);
  EXPECT_EQ(answer[2999], 0x11);
  EXPECT_EQ(answer[3000], 0x22);
  // 6000 bytes are already kept, so only the first 2192 of these 3000 fit.
  KeepReception(third, answer, answer_len);
  EXPECT_EQ(answer_len, 8192) << "kept up to 8192 bytes";
  EXPECT_EQ(answer[8191], 0x33);
  KeepReception(first, answer, answer_len);
  EXPECT_EQ(answer_len, 8192);
  EXPECT_EQ(answer[8191], 0x33) << "nothing written past the buffer or over it";

  KeepTransmission(Bytes{}, sent_copy, sent_len, answer_len);
  EXPECT_EQ(sent_len, 0) << "a transmission of nothing leaves nothing sent";
  EXPECT_EQ(answer_len, 0) << "and the answer starts again";
}

}  // namespace
}  // namespace brunsvoll
