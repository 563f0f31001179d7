// The built-in suites: every frame named, the name giving the frame back,
// and a correct board (the virtual board's own fixed-point FFT) passing every
// frame whose exact transform stays inside the 18-bit range.
#include "campaign/frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "campaign/result.h"
#include "tools/board/board.h"

namespace brunsvoll::campaign {
namespace {

// A refused name is reported with the suite parser's own message, so a typing slip in a test's
// table reads as such.
BuiltinSuite Named(const std::string& name) {
  std::string error;
  auto suite = BuiltinSuite::Named(name, error);
  EXPECT_TRUE(suite) << name << ": " << error;
  return *suite;
}

// Computes the answer a faultless board would send. The frame is read as 9 header bytes followed
// by 128 words of 4 bytes, most significant byte first, which makes 521 bytes in all.
std::vector<std::uint8_t> CorrectBoardAnswer(const FrameBytes& frame) {
  std::array<std::uint32_t, 128> words{};
  // Word n starts at byte 9 + 4n, so word 1 is bytes 13 to 16 and the last byte read is 9 + 508 +
  // 3 = 520. The bytes 00 00 03 E8 shift together into 1000.
  for (std::size_t n = 0; n < 128; ++n)
    for (std::size_t b = 0; b < 4; ++b) words[n] = words[n] << 8 | frame[9 + 4 * n + b];
  // The bins are encoded as the board sends them, because Judge takes the raw bytes of an answer
  // and not numbers.
  return board::EncodeBins(board::BoardFft(words));
}

// The two random suites use different seeds, and the seed is part of a frame's name. With one seed
// their first 50 names would be the same and the uniqueness test below would fail.
const char* const kSuites[] = {"impulses", "harmonics",    "constant",
                               "edges",    "random:300:1", "random:50:20261221"};

// The set of names lives outside the loop over the suites, so a name that two suites share fails
// just as one repeated within a suite does.
TEST(BuiltinSuites, EveryFrameIsNamedOnceAndItsNameGivesTheSameFrameBack) {
  std::set<std::string> names;
  for (const char* s : kSuites) {
    const BuiltinSuite suite = Named(s);
    ASSERT_GT(suite.size(), 0u) << s;
    for (std::size_t i = 0; i < suite.size(); ++i) {
      const std::string name = suite.FrameName(i);
      EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
      // The frame is built twice from its name alone. Equal bytes show that a name in a report is
      // enough to send the same frame again, the random ones included.
      const auto a = FrameByName(name), b = FrameByName(name);
      ASSERT_TRUE(a) << name;
      EXPECT_EQ(*a, *b) << name;
      EXPECT_EQ((*a)[0], 0x33);
      EXPECT_EQ((*a)[8], 0x80) << "the word count 128";
    }
  }
}

TEST(BuiltinSuites, TheyHoldWhatTheirNamesPromise) {
  const BuiltinSuite harmonics = Named("harmonics");
  // Bin 64 has no usable sine: sin(2 pi 64 n / 128) is sin(pi n), zero at each sample. That is why
  // cos-im-64 is looked for below, a cosine in the imaginary half, beside the sines up to sin-63.
  EXPECT_EQ(harmonics.size(), 256u) << "64 cosines and 64 sines, two amplitudes each";
  std::set<std::string> impulses;
  for (std::size_t i = 0; i < Named("impulses").size(); ++i)
    impulses.insert(Named("impulses").FrameName(i));
  // The last number is signed and the dash before it is a separator, so impulse-0--32768 is sample
  // 0 with the value -32768.
  for (const char* must :
       {"impulse-0-32767", "impulse-1-32767", "impulse-2-32767", "impulse-63-32767",
        "impulse-64-32767", "impulse-127-32767", "impulse-0--32768", "impulse-64-1"})
    EXPECT_TRUE(impulses.count(must)) << must;
  std::set<std::string> constants;
  for (std::size_t i = 0; i < Named("constant").size(); ++i)
    constants.insert(Named("constant").FrameName(i));
  EXPECT_EQ(constants.size(), 7u);
  EXPECT_TRUE(constants.count("constant-im-1023")) << "bin 0 of the imaginary part too";
  std::set<std::string> harmonics_names;
  for (std::size_t i = 0; i < harmonics.size(); ++i) harmonics_names.insert(harmonics.FrameName(i));
  for (const char* must :
       {"cos-64-16", "cos-64-1000", "sin-63-1000", "cos-im-64-16", "cos-im-64-1000"})
    EXPECT_TRUE(harmonics_names.count(must)) << must;
  // The suite is random:COUNT:SEED but the frame is random-SEED-INDEX, with the index from 0. The
  // second of two frames with seed 3 is therefore random-3-1.
  EXPECT_EQ(Named("random:17:3").size(), 17u);
  EXPECT_EQ(Named("random:2:3").FrameName(1), "random-3-1");
  // 18446744073709551615 is 2^64 - 1, the largest seed that fits in 64 bits. One more is refused
  // in the test of bad names.
  EXPECT_EQ(Named("random:2:18446744073709551615").FrameName(1), "random-18446744073709551615-1");
  // A built-in frame's name is a suite of that frame.
  for (const char* frame :
       {"constant-255", "impulse-7-512", "cos-im-64-1000", "random-7-3", "edge-max"}) {
    const BuiltinSuite one = Named(frame);
    ASSERT_EQ(one.size(), 1u) << frame;
    EXPECT_EQ(one.FrameName(0), frame);
  }
}

TEST(BuiltinSuites, NoFrameOfASuiteIsAllZeros) {
  // A board that answers zeros would pass such a frame.
  for (const char* s : kSuites) {
    const BuiltinSuite suite = Named(s);
    for (std::size_t i = 0; i < suite.size(); ++i) {
      const FrameBytes frame = *FrameByName(suite.FrameName(i));
      // The search starts after the 9 header bytes. The header holds 0x33 and 0x80, so a search
      // from the start would find a nonzero byte in a frame whose samples are all zero.
      EXPECT_TRUE(std::any_of(frame.begin() + 9, frame.end(), [](std::uint8_t b) { return b; }))
          << suite.FrameName(i);
    }
  }
}

TEST(BuiltinSuites, SamplesSitWhereTheNameSays) {
  // Puts sample n back together as one word, with the real part in the low 16 bits and the
  // imaginary part in the high 16 bits.
  const auto word = [](const FrameBytes& f, std::size_t n) {
    std::uint32_t w = 0;
    for (std::size_t b = 0; b < 4; ++b) w = w << 8 | f[9 + 4 * n + b];
    return w;
  };
  const FrameBytes impulse = *FrameByName("impulse-63--32768");
  // -32768 is 0x8000 in 16 bits. The whole word must be 0x00008000: a sign extended over 32 bits
  // would put 0xFFFF into the imaginary half.
  for (std::size_t n = 0; n < 128; ++n) EXPECT_EQ(word(impulse, n), n == 63 ? 0x8000u : 0u) << n;
  const FrameBytes cos = *FrameByName("cos-1-1000");
  EXPECT_EQ(word(cos, 0), 1000u) << "the cosine in the real half";
  // Sample 32 is a quarter of the single turn over 128 samples, where the cosine is 0 and the
  // sine, checked next, is at its full 1000.
  EXPECT_EQ(word(cos, 32), 0u);
  const FrameBytes sin = *FrameByName("sin-1-1000");
  EXPECT_EQ(word(sin, 32), 1000u << 16) << "the sine in the imaginary half";
  const FrameBytes alternate = *FrameByName("cos-im-64-1000");
  EXPECT_EQ(word(alternate, 0), 1000u << 16) << "bin 64's cosine in the imaginary half";
  // At bin 64 the cosine changes sign from sample to sample. -1000 is 0xFC18 in 16 bits, here in
  // the high half with the real half left at zero.
  EXPECT_EQ(word(alternate, 1), 0xFC180000u) << "-1000";
  EXPECT_EQ(word(*FrameByName("constant-im-1023"), 77), 1023u << 16);
  EXPECT_EQ(word(*FrameByName("constant--1"), 77), 0xFFFFu);
  EXPECT_NE(*FrameByName("random-1-0"), *FrameByName("random-2-0")) << "the seed matters";
  EXPECT_NE(*FrameByName("random-1-0"), *FrameByName("random-1-1")) << "the index matters";
}

TEST(BuiltinSuites, NamesThatAreNoFrameAreRefused) {
  // The names sit just past a limit or just off the spelling: sample 128 of 0 to 127, value 32768
  // above the 16-bit range, bins 0 and 65 around 1 to 64, a seed of 2^64, a plus sign, a trailing
  // blank, capitals. Loosening the parser for one of them would give a frame a second name.
  for (const char* name : {"",
                           "impulse",
                           "impulse-128-1",
                           "impulse-0-32768",
                           "impulse--1-5",
                           "impulse-0-+5",
                           "impulse-0-5-",
                           "cos-0-16",
                           "cos-65-16",
                           "sin-1--16",
                           "constant-40000",
                           "constant-",
                           "random-1",
                           "random-x-1",
                           "edge-nothing",
                           "IMPULSE-0-1",
                           "impulse-0-1 ",
                           "cos-im-0-16",
                           "cos-im-1--16",
                           "sin-im-1-16",
                           "constant-im-",
                           "constant-re-1",
                           "random-18446744073709551616-0",
                           "random--1-0"})
    EXPECT_FALSE(FrameByName(name)) << '"' << name << '"';
  std::string error;
  // A count of 0 is refused, and so is 100000001. "edge" is how the frame names begin, while the
  // suite is called "edges".
  for (const char* suite :
       {"random", "random:0:1", "random:5", "random:5:", "random:a:1", "random:100000001:1",
        "random:1:18446744073709551616", "random:1:-1", "Impulses", "edge"}) {
    EXPECT_FALSE(BuiltinSuite::Named(suite, error)) << suite;
    EXPECT_FALSE(error.empty());
  }
}

TEST(BuiltinSuites, ACorrectBoardPassesEveryFrameInRangeAndOnlyEdgesLeaveIt) {
  std::set<std::string> out_of_range;
  for (const char* s : kSuites) {
    const BuiltinSuite suite = Named(s);
    for (std::size_t i = 0; i < suite.size(); ++i) {
      const FrameBytes frame = *FrameByName(suite.FrameName(i));
      // At the tolerance of 64 units, and by the check's default rule; the
      // board is the reference fixed-point FFT bit for bit.
      FrameResult fixed, by_default;
      // The rule's first field is a fixed tolerance in units. Left out, as in the next call, the
      // check's default rule applies.
      Judge(frame, CorrectBoardAnswer(frame), {64}, fixed);
      Judge(frame, CorrectBoardAnswer(frame), {}, by_default);
      // Expected of the out-of-range frames too, since bit-exactness compares the answer with the
      // fixed-point reference and not with the exact transform.
      EXPECT_EQ(by_default.bit_exact, "yes") << suite.FrameName(i);
      if (fixed.verdict == Verdict::kOutOfRange) {
        out_of_range.insert(suite.FrameName(i));
        EXPECT_EQ(by_default.verdict, Verdict::kOutOfRange);
        EXPECT_TRUE(by_default.diagnosis.ends_with("; fault: none")) << by_default.diagnosis;
      } else {
        EXPECT_EQ(fixed.verdict, Verdict::kPass) << suite.FrameName(i) << ": " << fixed.check_line;
        EXPECT_EQ(by_default.verdict, Verdict::kPass) << suite.FrameName(i);
        EXPECT_EQ(by_default.diagnosis, "none");
      }
    }
  }
  // Comparing whole sets works both ways: a further frame that leaves the range fails here, and so
  // does one of these five edges if it no longer does.
  EXPECT_EQ(out_of_range, (std::set<std::string>{"edge-alternate-1024", "edge-alternate-full",
                                                 "edge-square-full", "edge-max", "edge-min"}));
}

}  // namespace
}  // namespace brunsvoll::campaign
