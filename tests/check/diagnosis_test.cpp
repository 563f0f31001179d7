// The diagnosis of an answer: the reference fixed-point FFT against the
// virtual board's own transform, and every fault the board plays named by
// the catalogue, exactly and alone.
#include "check/diagnosis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "check/fault_catalogue.h"
#include "check/fixed_fft.h"
#include "tools/board/board.h"
#include "tools/board/fault_play.h"

namespace brunsvoll {
namespace {

std::uint32_t Word(int re, int im) {
  return (static_cast<std::uint32_t>(im) & 0xFFFFu) << 16 |
         (static_cast<std::uint32_t>(re) & 0xFFFFu);
}

FrameWords Random(unsigned seed, int amplitude) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(-amplitude, amplitude);
  FrameWords w{};
  for (std::uint32_t& word : w) word = Word(value(random), value(random));
  return w;
}

// A complex exponential at `bin`, plus an impulse at `at`.
FrameWords Harmonic(int bin, long double amplitude, int at, int impulse) {
  FrameWords w{};
  for (int n = 0; n < 128; ++n) {
    const long double angle = 2 * 3.141592653589793238L * bin * n / 128;
    w[static_cast<std::size_t>(n)] =
        Word(static_cast<int>(std::lround(amplitude * std::cos(angle))),
             static_cast<int>(std::lround(amplitude * std::sin(angle))));
  }
  w[static_cast<std::size_t>(at)] = Word(impulse, -impulse / 2);
  return w;
}

AnswerWords Got(const std::vector<std::uint8_t>& bytes) { return *AnswerWordsOf(bytes); }

AnswerWords BoardAnswerWords(const FrameWords& frame) {
  return Got(board::EncodeBins(board::BoardFft(frame)));
}

TEST(ReferenceFixedFft, AgreesWithTheVirtualBoardOnManyFrames) {
  std::vector<FrameWords> frames;
  for (unsigned seed = 1; seed <= 200; ++seed)
    frames.push_back(Random(seed, seed % 4 == 0 ? 32767 : static_cast<int>(seed * 160)));
  for (int n = 0; n < 128; ++n) {
    FrameWords impulse{};
    impulse[static_cast<std::size_t>(n)] = Word(32767 - n, -32768 + 3 * n);
    frames.push_back(impulse);
  }
  for (int bin = 0; bin < 128; bin += 3) frames.push_back(Harmonic(bin, 1023, bin, 0));
  for (const FrameWords& f : frames) {
    ASSERT_EQ(AnswerWordsFor(FixedFft(f)), BoardAnswerWords(f));
    const Diagnosis d = Diagnose(f, BoardAnswerWords(f));
    ASSERT_TRUE(d.bit_exact);
    EXPECT_EQ(BitExactText(d), "yes");
    EXPECT_EQ(FaultText(d), "none");
  }
}

TEST(FaultCatalogue, HasTheBoardsFaultsByTheSameNames) {
  std::vector<std::string> catalogue, board_faults;
  for (const FaultRow& row : FaultCatalogue()) catalogue.emplace_back(row.name);
  for (const board::FaultPlay& play : board::Faults()) board_faults.emplace_back(play.name);
  EXPECT_EQ(catalogue, board_faults);
}

// Frames on which the faults of the catalogue all give different answers:
// full-scale noise (whose bins overflow 18 bits, so that saturation shows),
// and a large harmonic with an impulse.
const FrameWords kFrames[] = {Random(7, 32767), Random(11, 32767), Random(2024, 20000),
                              Harmonic(5, 3000, 17, 9000)};

TEST(Diagnosis, EachFaultTheBoardPlaysIsNamedExactlyAndAlone) {
  for (std::size_t fault = 0; fault < board::Faults().size(); ++fault) {
    const std::string name = board::Faults()[fault].name;
    for (std::size_t f = 0; f < std::size(kFrames); ++f) {
      const Diagnosis d = Diagnose(kFrames[f], Got(board::FaultyAnswer(fault, kFrames[f])));
      EXPECT_FALSE(d.bit_exact) << name << " frame " << f;
      EXPECT_EQ(FaultNames(d), name) << name << " frame " << f << ": " << FaultText(d);
      EXPECT_FALSE(d.closest) << name;
    }
  }
}

// Bits 31..18 of every word set to copies of bit 17, as a board that
// sign-extends its values sends them.
AnswerWords SignExtended(AnswerWords words) {
  for (std::uint32_t& w : words)
    if ((w & 0xFFFC0000u) == 0 && (w & 0x20000u) != 0) w |= 0xFFFC0000u;
  return words;
}

TEST(Diagnosis, ASignExtendingBoardIsBitExactAndItsFaultsAreNamedAsASoundBoards) {
  for (std::size_t f = 0; f < std::size(kFrames); ++f) {
    const AnswerWords answer = SignExtended(BoardAnswerWords(kFrames[f]));
    EXPECT_NE(answer, BoardAnswerWords(kFrames[f])) << "frame " << f << " has no negative value";
    const Diagnosis d = Diagnose(kFrames[f], answer);
    EXPECT_TRUE(d.bit_exact) << "frame " << f << ": " << BitExactText(d);
    EXPECT_EQ(FaultText(d), "none");
  }
  for (const char* name : {"flip-bit", "stuck-bit", "round-nearest", "shift-8", "saturate",
                           "twiddle-off-by-one", "conjugate-twiddles"}) {
    const std::size_t fault = *board::FaultByName(name);
    for (std::size_t f = 0; f < std::size(kFrames); ++f) {
      const AnswerWords sound = Got(board::FaultyAnswer(fault, kFrames[f]));
      const Diagnosis d = Diagnose(kFrames[f], SignExtended(sound));
      EXPECT_FALSE(d.bit_exact) << name << " frame " << f;
      EXPECT_EQ(FaultNames(d), FaultNames(Diagnose(kFrames[f], sound)))
          << name << " frame " << f << ": " << FaultText(d);
    }
  }
  // High bits that are no sign extension still make the word differ.
  AnswerWords ones = BoardAnswerWords(kFrames[0]);
  std::size_t positive = 0;
  while ((ones[positive] & 0x20000u) != 0) ++positive;
  ones[positive] |= 0xFFFC0000u;
  const Diagnosis d = Diagnose(kFrames[0], ones);
  EXPECT_EQ(d.differing_parts, 1);
}

TEST(Diagnosis, TextsOfTheFirstDifferenceAndTheFault) {
  const FrameWords& frame = kFrames[2];
  const std::size_t flip = *board::FaultByName("flip-bit");
  const Diagnosis d = Diagnose(frame, Got(board::FaultyAnswer(flip, frame)));
  const FixedBins ref = FixedFft(frame);
  const std::int32_t flipped = board_frame::FieldValue(board_frame::FieldWord(ref.im[37]) ^ 0x1000);
  EXPECT_EQ(BitExactText(d), "no: 1 of 256 parts differ, the first at bin 37 im (board " +
                                 std::to_string(flipped) + ", reference " +
                                 std::to_string(ref.im[37]) + ")");
  EXPECT_EQ(FaultText(d), "the answer is the reference with: bit 12 of bin 37's imaginary word");

  const Diagnosis stuck =
      Diagnose(frame, Got(board::FaultyAnswer(*board::FaultByName("stuck-bit"), frame)));
  EXPECT_EQ(FaultText(stuck), "the answer is the reference with: bit 6 stuck at 1 in every word");

  // Two faults at once: no row reproduces it, and the closest is named.
  std::vector<std::uint8_t> two = board::FaultyAnswer(flip, frame);
  two[8 * 90 + 3] ^= 0x03;
  const Diagnosis none = Diagnose(frame, Got(two));
  EXPECT_TRUE(none.matches.empty());
  ASSERT_TRUE(none.closest);
  EXPECT_EQ(FaultText(none),
            "no fault of the catalogue reproduces the answer; closest: bit 12 of bin 37's "
            "imaginary word (1 part differs)");
}

TEST(Diagnosis, AFrameThatCannotTellFaultsApartNamesEveryOneThatMatches) {
  // A frame of zeros: every transform variant answers zeros too; the answer
  // with a byte shifted in front reads zeros as well, bar its first byte.
  std::vector<std::uint8_t> late(1025, 0);
  late[0] = 0x5A;
  const Diagnosis d = Diagnose(FrameWords{}, Got(late));
  EXPECT_EQ(FaultNames(d), "byte-late");
  const Diagnosis all_zero_flip = Diagnose(FrameWords{}, Got([] {
                                             std::vector<std::uint8_t> b(1024, 0);
                                             b[3] = 1;
                                             return b;
                                           }()));
  EXPECT_EQ(FaultNames(all_zero_flip), "flip-bit");
}

}  // namespace
}  // namespace brunsvoll
