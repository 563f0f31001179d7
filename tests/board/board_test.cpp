// The virtual board's framing and its answer.
#include "tools/board/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "fft/butterfly.h"
#include "tools/board/engine.h"
#include "tools/board/fault_play.h"

namespace brunsvoll::board {
namespace {

std::vector<std::uint8_t> FrameBytes(std::uint32_t address, const std::vector<std::uint32_t>& words,
                                     std::uint32_t count_field = UINT32_MAX) {
  std::vector<std::uint8_t> bytes{board_frame::kStart};
  const auto put = [&bytes](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  put(address);
  put(count_field == UINT32_MAX ? static_cast<std::uint32_t>(words.size()) : count_field);
  for (std::uint32_t w : words) put(w);
  return bytes;
}

std::vector<std::uint32_t> Ramp(std::size_t n) {
  std::vector<std::uint32_t> words(n);
  for (std::size_t i = 0; i < n; ++i)
    words[i] = static_cast<std::uint32_t>(0x01000000u * (i % 7) + 0x33 * i);
  return words;
}

TEST(Framing, AFrameSplitAcrossManySmallWritesArrivesWhole) {
  const auto words = Ramp(128);
  const auto bytes = FrameBytes(0x8000, words);
  for (std::size_t piece : {1u, 2u, 3u, 7u, 64u}) {
    FrameParser parser;
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < bytes.size(); i += piece) {
      const std::size_t n = std::min(piece, bytes.size() - i);
      for (auto& f : parser.Feed(std::span<const std::uint8_t>(bytes.data() + i, n)))
        frames.push_back(f);
    }
    ASSERT_EQ(frames.size(), 1u) << piece;
    EXPECT_EQ(frames[0].address, 0x8000u);
    EXPECT_EQ(frames[0].words, words);
    EXPECT_TRUE(parser.TakeReports().empty());
    EXPECT_FALSE(parser.InFrame());
  }
}

TEST(Framing, TwoFramesBackToBackAndJunkBeforeAFrame) {
  auto bytes = std::vector<std::uint8_t>{'x', 0x00, 0xFF};
  const auto a = FrameBytes(1, Ramp(128));
  const auto b = FrameBytes(2, {7, 8, 9});
  bytes.insert(bytes.end(), a.begin(), a.end());
  bytes.insert(bytes.end(), b.begin(), b.end());
  FrameParser parser;
  const auto frames = parser.Feed(bytes);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].address, 1u);
  EXPECT_EQ(frames[0].words.size(), 128u);
  EXPECT_EQ(frames[1].words, (std::vector<std::uint32_t>{7, 8, 9}));
  EXPECT_EQ(parser.TakeReports(), std::vector<std::string>{"3 bytes that form no frame, ignored"});

  std::vector<std::string> reports;
  EXPECT_EQ(Answer(frames[0], reports).size(), 1024u);
  EXPECT_TRUE(Answer(frames[1], reports).empty());
  EXPECT_EQ(reports,
            std::vector<std::string>{
                "a frame of 3 words was ignored: the board transforms frames of 128 words"});
}

TEST(Framing, WhatFormsNoFrameIsReportedAndTheSearchGoesOn) {
  FrameParser parser;
  // A header that announces more words than any image holds is no frame.
  auto bytes = FrameBytes(0, {}, 0x7FFFFFFF);
  const auto good = FrameBytes(5, Ramp(128));
  bytes.insert(bytes.end(), good.begin(), good.end());
  const auto frames = parser.Feed(bytes);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].address, 5u);
  EXPECT_EQ(
      parser.TakeReports(),
      std::vector<std::string>{"a frame header announced 2147483647 words, more than an image "
                               "can hold; its 9 bytes form no frame"});

  // A frame cut short is dropped when the line goes quiet; junk is reported.
  const auto cut = FrameBytes(0, Ramp(128));
  parser.Feed(std::span<const std::uint8_t>(cut.data(), 100));
  EXPECT_TRUE(parser.InFrame());
  parser.Idle();
  EXPECT_FALSE(parser.InFrame());
  const std::uint8_t junk[] = {1, 2};
  parser.Feed(junk);
  parser.Idle();
  EXPECT_EQ(parser.TakeReports(),
            (std::vector<std::string>{"an incomplete frame (100 of 521 bytes) was dropped",
                                      "2 bytes that form no frame, ignored"}));
  // The next frame is read normally.
  EXPECT_EQ(parser.Feed(good).size(), 1u);
}

TEST(Answer, BinsAreBigEndianEighteenBitWords) {
  Bins bins{};
  bins.re[0] = 65536;
  bins.im[0] = -1;
  bins.re[127] = -131072;
  const auto bytes = EncodeBins(bins);
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
            (std::vector<std::uint8_t>{0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0xFF, 0xFF}));
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 8, bytes.end()),
            (std::vector<std::uint8_t>{0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace brunsvoll::board

namespace brunsvoll::board {
namespace {

// Input words of a sampled signal: real and imaginary parts at the scale 512.
std::array<std::uint32_t, 128> Words(double (*re)(int), double (*im)(int)) {
  std::array<std::uint32_t, 128> words{};
  for (int i = 0; i < 128; ++i) {
    const auto r = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(512 * re(i))));
    const auto m = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(512 * im(i))));
    words[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(m) << 16 | r;
  }
  return words;
}

double Zero(int) { return 0; }
double Impulse(int i) { return i == 0 ? 1 : 0; }
double Cos1(int i) { return std::cos(2 * M_PI * i / 128); }
double Sin1(int i) { return std::sin(2 * M_PI * i / 128); }

// Bins of the fixed-point transform differ from the exact ones by the
// roundings of inputs and twiddles and above all by the truncation of every
// product to its 18-bit field (rounded down, up to one unit per butterfly on
// each of the 127 paths into a bin): a few tens of units, under 1/8 of a
// workbench unit of 512.
constexpr int kFewUnits = 64;

int Largest(const Bins& bins, int skip1, int skip2) {
  int largest = 0;
  for (int k = 0; k < 128; ++k) {
    if (k == skip1 || k == skip2) continue;
    largest = std::max({largest, std::abs(bins.re[k]), std::abs(bins.im[k])});
  }
  return largest;
}

TEST(BoardFft, AnImpulseGivesTheSameValueInEveryBin) {
  const auto words = Words(Impulse, Zero);
  const Bins bins = BoardFft(words);
  for (int k = 0; k < 128; ++k) {
    EXPECT_EQ(bins.re[k], 512) << k;
    EXPECT_EQ(bins.im[k], 0) << k;
  }
}

TEST(BoardFft, CosXGivesHalfScaleInBinsOneAndMinusOne) {
  const Bins bins = BoardFft(Words(Cos1, Zero));
  EXPECT_NEAR(bins.re[1], 64 * 512, kFewUnits);
  EXPECT_NEAR(bins.re[127], 64 * 512, kFewUnits);
  EXPECT_NEAR(bins.im[1], 0, kFewUnits);
  EXPECT_NEAR(bins.im[127], 0, kFewUnits);
  EXPECT_LE(Largest(bins, 1, 127), kFewUnits);
}

TEST(BoardFft, CosXPlusSinXGivesFullScaleInBinOne) {
  const Bins bins = BoardFft(Words(Cos1, Sin1));
  EXPECT_NEAR(bins.re[1], 128 * 512, kFewUnits);
  EXPECT_NEAR(bins.im[1], 0, kFewUnits);
  EXPECT_LE(Largest(bins, 1, 1), kFewUnits);
}

TEST(BoardFft, ResultsAreHeldInEighteenBits) {
  // 128 samples of +0.99.. full scale in both halves sum to 128 x 32767 in
  // bin 0: far beyond 18 bits, so the value read back wraps.
  std::array<std::uint32_t, 128> words;
  words.fill(0x7FFF7FFFu);
  const Bins bins = BoardFft(words);
  EXPECT_EQ(bins.re[0], SignExtend18(128 * 32767));
  EXPECT_GE(bins.re[0], -131072);
  EXPECT_LE(bins.re[0], 131071);
}

// A fault of the line acts on whatever answer an engine gave, so it needs no
// transform of its own; a fault of the arithmetic is in the C++ transform
// alone. Either way the C++ board's engine, with the fault's transform and
// the play on its answer, sends what FaultyAnswer says, each frame
// transformed once.
TEST(FaultPlay, AFaultOfTheLinePlaysOnAnyEnginesAnswerAndOneOfTheArithmeticInTheTransform) {
  std::array<std::uint32_t, 128> words{};
  for (std::uint32_t n = 0; n < 128; ++n) words[n] = (n * 2654435761u) ^ 0x5A5A1234u;
  const std::vector<std::uint32_t> frame_words(words.begin(), words.end());
  const auto bytes = FrameBytes(0x8000, frame_words);
  // Another engine's answer: bytes no transform of these words gives.
  std::vector<std::uint8_t> other(1024);
  for (std::size_t i = 0; i < other.size(); ++i) other[i] = static_cast<std::uint8_t>(i * 7 + 1);
  std::size_t of_the_line = 0;
  for (std::size_t f = 0; f < Faults().size(); ++f) {
    const FaultPlay& fault = Faults()[f];
    CppEngine engine(FaultTransform(f));
    auto answers = engine.Feed(bytes);
    ASSERT_EQ(answers.size(), 1u) << fault.name;
    PlayOnAnswer(f, answers[0]);
    EXPECT_EQ(answers[0], FaultyAnswer(f, words)) << fault.name;
    EXPECT_NE(answers[0], EncodeBins(BoardFft(words))) << fault.name << " shows on this frame";
    std::vector<std::uint8_t> played = other;
    PlayOnAnswer(f, played);
    if (fault.of_the_line) {
      ++of_the_line;
      EXPECT_EQ(FaultTransform(f), Transform{BoardFft}) << fault.name;
      EXPECT_NE(played, other) << fault.name << " plays on another engine's answer";
    } else if (FaultTransform(f) != Transform{BoardFft}) {
      EXPECT_EQ(played, other) << fault.name << " is in the transform alone";
    }
  }
  EXPECT_EQ(of_the_line, 5u) << "word order, byte order, a byte doubled, a byte lost, bin order";
}

}  // namespace
}  // namespace brunsvoll::board
