// brunsvoll-board's command line and its one fault, the flipped bit, as
// functions: what each command line asks for, or the sentence that refuses
// it, and which byte of an answer a flip reaches.
#include "tools/board/options.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tools/board/fault_play.h"

namespace brunsvoll::board {
namespace {

using Action = ParsedOptions::Action;

// Starts from the defaults, so a case names just the fields that its command line changes and the
// comparison still covers the rest. The parameter is a plain function pointer, so the lambdas
// passed here cannot capture anything.
Options With(void (*change)(Options&)) {
  Options options;
  change(options);
  return options;
}

// A command line that is accepted, with the complete options it must give. There is no error field
// because the test expects an empty one in each case.
struct ServeCase {
  std::vector<std::string> args;
  Options want;
};

// Covers single options, combinations, and repeats. A repeated --baud keeps the last value, and
// both ends of its range, 50 and 4000000, are accepted.
TEST(BoardOptions, EveryOptionReachesWhatTheBoardDoes) {
  const ServeCase cases[] = {
      {{}, Options{}},
      {{"--link", "BOARD"}, With([](Options& o) { o.link = "BOARD"; })},
      {{"--no-link"}, With([](Options& o) { o.make_link = false; })},
      {{"--fast", "--echo"}, With([](Options& o) {
         o.fast = true;
         o.echo = true;
       })},
      {{"--baud", "115200"}, With([](Options& o) { o.baud = 115200; })},
      {{"--baud", "50", "--baud", "4000000"}, With([](Options& o) { o.baud = 4000000; })},
      {{"--flip-bit", "5:re:12"}, With([](Options& o) {
         // The middle field tells the part: false is the real word, true the imaginary one.
         o.flip = BitFlip{5, false, 12};
       })},
      {{"--fault", "shift-8"}, With([](Options& o) { o.fault = FaultByName("shift-8"); })},
      {{"--fault", "byte-late", "--flip-bit", "0:re:0"}, With([](Options& o) {
         o.fault = FaultByName("byte-late");
         o.flip = BitFlip{0, false, 0};
       })},
      {{"--high-bits", "sign"}, With([](Options& o) { o.high_bits = HighBits::kSignExtend; })},
      {{"--high-bits", "sign", "--high-bits", "ones", "--zeros"}, With([](Options& o) {
         // The second --high-bits replaces the first, so sign leaves no trace.
         o.high_bits = HighBits::kOnes;
         o.zeros = true;
       })},
      {{"--no-link", "--flip-bit", "127:im:31", "--fast"}, With([](Options& o) {
         o.make_link = false;
         o.flip = BitFlip{127, true, 31};
         o.fast = true;
       })},
      {{"--rtl"}, With([](Options& o) { o.rtl = true; })},
      {{"--fast", "--rtl", "--baud", "115200", "--link", "RTL"}, With([](Options& o) {
         o.fast = true;
         o.rtl = true;
         o.baud = 115200;
         o.link = "RTL";
       })},
      // The faults of the line act on any engine's answer.
      {{"--rtl", "--fault", "byte-late"}, With([](Options& o) {
         o.rtl = true;
         o.fault = FaultByName("byte-late");
       })},
      {{"--fault", "bit-reversed-output", "--rtl"}, With([](Options& o) {
         // Here --rtl comes after the fault, in the case above before it. Whether the two go
         // together must not depend on their order.
         o.rtl = true;
         o.fault = FaultByName("bit-reversed-output");
       })},
      {{"--nudge", "5:re:1", "--nudge", "40:im:-1"}, With([](Options& o) {
         // Nudges collect in the order given, unlike --baud and --high-bits, where the last one
         // counts.
         o.nudges = {Nudge{5, false, 1}, Nudge{40, true, -1}};
       })},
  };
  for (const ServeCase& c : cases) {
    const std::string shown = ::testing::PrintToString(c.args);
    const ParsedOptions parsed = ParseOptions(c.args);
    // A refused command line ends the whole test here, since its options would not be worth
    // comparing. The message shows the parser's reason.
    ASSERT_EQ(parsed.action, Action::kServe) << shown << ": " << parsed.error;
    EXPECT_EQ(parsed.error, "") << shown;
    // The fields are compared one by one so that a failure names the field. A field added to
    // Options needs its own line here, or a wrong value in it goes unnoticed.
    const Options& got = parsed.options;
    EXPECT_EQ(got.link, c.want.link) << shown;
    EXPECT_EQ(got.make_link, c.want.make_link) << shown;
    EXPECT_EQ(got.fast, c.want.fast) << shown;
    EXPECT_EQ(got.echo, c.want.echo) << shown;
    EXPECT_EQ(got.flip, c.want.flip) << shown;
    EXPECT_EQ(got.fault, c.want.fault) << shown;
    EXPECT_EQ(got.nudges, c.want.nudges) << shown;
    EXPECT_EQ(got.baud, c.want.baud) << shown;
    EXPECT_EQ(got.high_bits, c.want.high_bits) << shown;
    EXPECT_EQ(got.zeros, c.want.zeros) << shown;
    EXPECT_EQ(got.rtl, c.want.rtl) << shown;
  }
}

// The cases above build their expected options from these same defaults, so a changed default
// would pass there unseen. This test pins the values themselves.
TEST(BoardOptions, TheDefaultsAreCom7At19200BaudPacedWithNoFault) {
  const Options o;
  EXPECT_EQ(o.link, "COM7");
  EXPECT_TRUE(o.make_link);
  EXPECT_FALSE(o.fast);
  EXPECT_FALSE(o.echo);
  // A flip or fault that was never set converts to false, so this checks that neither is present.
  EXPECT_FALSE(o.flip);
  EXPECT_FALSE(o.fault);
  EXPECT_TRUE(o.nudges.empty());
  EXPECT_EQ(o.baud, 19200u);
  EXPECT_EQ(o.high_bits, HighBits::kZero);
  EXPECT_FALSE(o.zeros);
  EXPECT_FALSE(o.rtl);
}

// A command line that does not lead to serving. The error is the whole sentence, compared exactly,
// and it is empty for help and version.
struct EndCase {
  std::vector<std::string> args;
  Action action;
  std::string error;
};

TEST(BoardOptions, HelpVersionAndRefusalsEndTheParseWithTheirReason) {
  // The text ends in ", not ", ready for the refused value to be appended. Where the value is
  // missing altogether, the cases cut off these 6 characters and expect the bare sentence.
  const std::string flip_needs = "--flip-bit needs BIN:PART:BIT (0..127, re or im, 0..31), not ";
  const std::string baud_needs = "--baud needs a rate from 50 to 4000000";
  // The sentence lists the faults that go with --rtl, so a change to that set has to be made in
  // this text too.
  const auto rtl_fault = [](const std::string& name) {
    return "--fault " + name +
           " is a fault of the C++ board's own transform, not with --rtl; the RTL board plays the "
           "faults of the line: swap-answer-words, little-endian, byte-late, byte-early, "
           "bit-reversed-output (plant a fault of the RTL in its sources)";
  };
  // Ends in the same 6 characters as flip_needs, and is cut in the same way for a missing value.
  const std::string nudge_needs =
      "--nudge needs BIN:PART:UNITS (0..127, re or im, -131072..131071 but not 0), not ";
  // Arguments are taken from left to right and the first that ends the parse decides: --help
  // before --bogus gives help, --bogus before --help is refused. Conflicts between options are
  // different. "--rtl --fault shift-8 --help" still gives help, so a conflict may be reported only
  // after the whole line has been read.
  const EndCase cases[] = {
      {{"--help"}, Action::kHelp, ""},
      {{"-h"}, Action::kHelp, ""},
      {{"--fast", "--help", "--bogus"}, Action::kHelp, ""},
      {{"--version"}, Action::kVersion, ""},
      {{"--version", "--help"}, Action::kVersion, ""},
      {{"--bogus"}, Action::kRefuse, "unknown option --bogus"},
      {{"--bogus", "--help"}, Action::kRefuse, "unknown option --bogus"},
      {{"fast"}, Action::kRefuse, "unknown option fast"},
      {{""}, Action::kRefuse, "unknown option "},
      // An option whose value is missing.
      {{"--link"}, Action::kRefuse, "--link needs a name for the board's link"},
      {{"--flip-bit"}, Action::kRefuse, flip_needs.substr(0, flip_needs.size() - 6)},
      {{"--baud"}, Action::kRefuse, baud_needs},
      // A value out of its range or form.
      {{"--baud", "49"}, Action::kRefuse, baud_needs},
      {{"--baud", "4000001"}, Action::kRefuse, baud_needs},
      {{"--baud", "19200x"}, Action::kRefuse, baud_needs},
      {{"--flip-bit", "128:re:0"}, Action::kRefuse, flip_needs + "128:re:0"},
      {{"--fault"}, Action::kRefuse, "--fault needs the name of a fault (--help lists them)"},
      {{"--fault", "shift-9"},
       Action::kRefuse,
       "--fault needs the name of a fault (--help lists them), not shift-9"},
      {{"--fast", "--flip-bit", "5:re", "--help"}, Action::kRefuse, flip_needs + "5:re"},
      {{"--high-bits"}, Action::kRefuse, "--high-bits needs sign or ones"},
      {{"--high-bits", "zero"}, Action::kRefuse, "--high-bits needs sign or ones, not zero"},
      // The RTL has its own arithmetic: the C++ board's faults of it, and of
      // its result's bits, are not the RTL's to play.
      {{"--rtl", "--flip-bit", "5:re:12"},
       Action::kRefuse,
       "--flip-bit flips a bit of the C++ board's own result, not with --rtl (plant a fault of "
       "the RTL in its sources)"},
      {{"--fault", "twiddle-off-by-one", "--rtl"},
       Action::kRefuse,
       rtl_fault("twiddle-off-by-one")},
      {{"--rtl", "--fault", "swap-input-halves"}, Action::kRefuse, rtl_fault("swap-input-halves")},
      {{"--rtl", "--fault", "stuck-bit"}, Action::kRefuse, rtl_fault("stuck-bit")},
      {{"--rtl", "--echo"},
       Action::kRefuse,
       "--rtl and --echo exclude each other: echo mode transforms nothing"},
      {{"--rtl", "--zeros"},
       Action::kRefuse,
       "--zeros and --high-bits set the C++ board's own result, not with --rtl (plant a fault "
       "of the RTL in its sources)"},
      {{"--high-bits", "sign", "--rtl"},
       Action::kRefuse,
       "--zeros and --high-bits set the C++ board's own result, not with --rtl (plant a fault "
       "of the RTL in its sources)"},
      {{"--rtl", "--fault", "shift-8", "--help"}, Action::kHelp, ""},
      {{"--nudge"}, Action::kRefuse, nudge_needs.substr(0, nudge_needs.size() - 6)},
      {{"--nudge", "5:re:0"}, Action::kRefuse, nudge_needs + "5:re:0"},
      {{"--rtl", "--nudge", "5:re:1"},
       Action::kRefuse,
       "--nudge moves a word of the C++ board's own result, not with --rtl (plant a fault of "
       "the RTL in its sources)"},
  };
  // Both checks are EXPECT, so one wrong case does not hide the ones after it. The parsed options
  // are not looked at, since nothing is served.
  for (const EndCase& c : cases) {
    const std::string shown = ::testing::PrintToString(c.args);
    const ParsedOptions parsed = ParseOptions(c.args);
    EXPECT_EQ(parsed.action, c.action) << shown;
    EXPECT_EQ(parsed.error, c.error) << shown;
  }
}

// Leading zeros are allowed, but not without limit: 007 is bin 7, while 0127 is refused although
// its value would be in range. Signs, spaces, capitals and empty fields are refused as well.
TEST(BitFlip, TakesABinAPartAndABitInPlainDecimal) {
  const struct {
    const char* text;
    std::optional<BitFlip> want;
  } cases[] = {
      {"0:re:0", BitFlip{0, false, 0}},
      {"5:re:12", BitFlip{5, false, 12}},
      {"127:im:31", BitFlip{127, true, 31}},
      {"007:im:01", BitFlip{7, true, 1}},
      {"128:re:0", std::nullopt},
      {"5:re:32", std::nullopt},
      {"0127:re:0", std::nullopt},
      {"5:RE:3", std::nullopt},
      {"5:xx:3", std::nullopt},
      {"5:re", std::nullopt},
      {"5", std::nullopt},
      {"", std::nullopt},
      {"-1:re:0", std::nullopt},
      {"+5:re:1", std::nullopt},
      {" 5:re:1", std::nullopt},
      {"5:re:", std::nullopt},
      {":re:3", std::nullopt},
      {"5:re:3:", std::nullopt},
      {"5::re:3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBitFlip(c.text), c.want) << c.text;
  // These texts also appear in what the board reports, where another test looks for the wording of
  // bit 17 of bin 2.
  EXPECT_EQ(BitFlipText({5, false, 12}), "bit 12 of bin 5's real word");
  EXPECT_EQ(BitFlipText({2, true, 17}), "bit 17 of bin 2's imaginary word");
}

// A bin takes 8 bytes, the real word first, and each word has its highest byte first. The byte is
// 8 * bin, plus 4 for the imaginary word, plus 3 - bit / 8, and the mask is 1 << (bit % 8). For
// bit 12 of bin 5's real word that is 40 + 3 - 1 = 42 and 1 << 4 = 0x10.
TEST(BitFlip, ReachesOneBitOfTheBigEndianWordOfItsBin) {
  const struct {
    BitFlip flip;
    std::size_t byte;
    std::uint8_t mask;
  } cases[] = {
      {{0, false, 0}, 3, 0x01},     {{0, false, 31}, 0, 0x80},  {{0, true, 0}, 7, 0x01},
      {{2, true, 17}, 21, 0x02},    {{5, false, 12}, 42, 0x10}, {{127, true, 31}, 1020, 0x80},
      {{127, true, 8}, 1022, 0x01},
  };
  for (const auto& c : cases) {
    const std::string shown = BitFlipText(c.flip);
    // 0xA5 has both set and clear bits. Mask 0x01 has to clear a bit and 0x02 has to set one, so
    // code that only sets or only clears would fail.
    std::vector<std::uint8_t> answer(1024, 0xA5);
    FlipBit(answer, c.flip);
    std::vector<std::uint8_t> want(1024, 0xA5);
    want[c.byte] ^= c.mask;
    EXPECT_EQ(answer, want) << shown;
    // A second flip of the same bit restores the answer, which also shows that nothing else was
    // touched.
    FlipBit(answer, c.flip);
    EXPECT_EQ(answer, std::vector<std::uint8_t>(1024, 0xA5)) << shown << ", flipped back";
  }
}

TEST(BitFlip, ABitOutsideTheAnswerIsLeftAlone) {
  // The answer is the front of a larger buffer, so that a flip past its end
  // shows in the bytes behind it.
  std::vector<std::uint8_t> buffer(1100, 0);
  // Bin 128 would reach byte 1024 + 3 = 1027, behind the answer but inside the buffer. Bit 32 of
  // bin 5 would come to byte 40 + 3 - 4 = 39, which belongs to bin 4, so checking the byte against
  // the size is not enough: the bit needs its own range check.
  for (const BitFlip flip :
       {BitFlip{128, false, 0}, BitFlip{-1, true, 3}, BitFlip{5, false, 32}, BitFlip{5, false, -1}})
    FlipBit(std::span(buffer).first(1024), flip);
  // The limit is the size of the span passed in, not a fixed 1024. Eight bytes hold bin 0 alone,
  // and bit 0 of bin 1 would be in byte 11.
  FlipBit(std::span(buffer).first(8), {1, false, 0});
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(1100, 0));
}

// Bits 17 to 0 are kept and the 14 bits above them are replaced, not merged. In 0x12340005 bit 17
// is clear, so sign gives 0x00000005 and drops the old high bits, while ones gives 0xFFFC0005.
TEST(HighBits, SignCopiesBit17AndOnesSetsBits31To18OfEveryWord) {
  const struct {
    std::uint32_t word;
    std::uint32_t sign, ones;
  } cases[] = {
      {0x00000000, 0x00000000, 0xFFFC0000}, {0x0001FFFF, 0x0001FFFF, 0xFFFDFFFF},
      {0x00020000, 0xFFFE0000, 0xFFFE0000}, {0x0003FFFD, 0xFFFFFFFD, 0xFFFFFFFD},
      {0xFFFFFFFD, 0xFFFFFFFD, 0xFFFFFFFD}, {0x12340005, 0x00000005, 0xFFFC0005},
  };
  // The three buffers grow together, word by word with the highest byte first, so the same offset
  // means the same word in each.
  std::vector<std::uint8_t> answer, sign, ones;
  for (const auto& c : cases)
    for (auto [bytes, word] : {std::pair{&answer, c.word}, {&sign, c.sign}, {&ones, c.ones}})
      for (int shift = 24; shift >= 0; shift -= 8)
        bytes->push_back(static_cast<std::uint8_t>(word >> shift));
  answer.push_back(0x5A);  // a byte after the last whole word is left alone
  sign.push_back(0x5A);
  ones.push_back(0x5A);
  // SetHighBits changes its bytes in place, so each mode starts from a fresh copy of the answer.
  std::vector<std::uint8_t> got = answer;
  SetHighBits(got, HighBits::kSignExtend);
  EXPECT_EQ(got, sign);
  got = answer;
  SetHighBits(got, HighBits::kOnes);
  EXPECT_EQ(got, ones);
  EXPECT_EQ(ParseHighBits("sign"), HighBits::kSignExtend);
  EXPECT_EQ(ParseHighBits("ones"), HighBits::kOnes);
  // The names are matched with their exact case.
  EXPECT_EQ(ParseHighBits("Sign"), std::nullopt);
}

// The range is that of an 18-bit two's complement number, -131072 to 131071, so it reaches one
// further down than up. Zero is refused, also when written as -0, and so is a plus sign.
TEST(Nudge, TakesABinAPartAndUnitsOtherThanZero) {
  const struct {
    const char* text;
    std::optional<Nudge> want;
  } cases[] = {
      {"5:re:1", Nudge{5, false, 1}},
      {"40:im:-1", Nudge{40, true, -1}},
      {"127:re:131071", Nudge{127, false, 131071}},
      {"0:im:-131072", Nudge{0, true, -131072}},
      {"5:re:0", std::nullopt},
      {"5:re:-0", std::nullopt},
      {"5:re:131072", std::nullopt},
      {"5:re:-131073", std::nullopt},
      {"5:re:+1", std::nullopt},
      {"5:re:1x", std::nullopt},
      {"128:re:1", std::nullopt},
      {"5:xx:1", std::nullopt},
      {"5:re", std::nullopt},
      {"5:re:", std::nullopt},
      {"5:re:-", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNudge(c.text), c.want) << c.text;
  // The sign turns into "up" or "down" and the number is shown without it. One unit is singular,
  // three are plural.
  EXPECT_EQ(NudgeText({5, false, 1}), "bin 5's real word 1 unit up");
  EXPECT_EQ(NudgeText({40, true, -3}), "bin 40's imaginary word 3 units down");
}

// The sum is kept to 18 bits and the bits above stay zero in these cases. Taking 4096 from
// 0x00001000 gives 0, a change in the second lowest byte, so working on the last byte alone would
// not do.
TEST(Nudge, MovesTheEighteenBitValueOfItsWordAndWraps) {
  // Only the units of the nudge in the table are used. Its bin and part are placeholders, replaced
  // by those of the loops below.
  const struct {
    std::uint32_t word;
    Nudge nudge;
    std::uint32_t want;
  } cases[] = {
      {0x00000000, {0, false, 1}, 0x00000001},   // 0 + 1
      {0x00000000, {0, false, -1}, 0x0003FFFF},  // 0 - 1: -1 in 18 bits
      {0x0001FFFF, {0, false, 1}, 0x00020000},   // the largest + 1 wraps to the smallest
      {0x00020000, {0, false, -1}, 0x0001FFFF},  // and back
      {0x00001000, {0, false, -4096}, 0x00000000},
  };
  for (const auto& c : cases) {
    for (const bool imaginary : {false, true}) {
      // The first bin, one in the middle and the last, each with both parts, so that a wrong
      // offset shows at either end of the answer.
      for (const int bin : {0, 37, 127}) {
        std::vector<std::uint8_t> answer(1024, 0);
        // For example, the imaginary word of bin 37 starts at byte 8 * 37 + 4 = 300.
        const std::size_t at = 8 * static_cast<std::size_t>(bin) + (imaginary ? 4 : 0);
        // Writes a word at that offset with its highest byte first. The start value and the
        // expected one both go through it, so they share one layout.
        const auto put = [&](std::vector<std::uint8_t>& bytes, std::uint32_t w) {
          for (std::size_t b = 0; b < 4; ++b)
            bytes[at + b] = static_cast<std::uint8_t>(w >> (24 - 8 * b));
        };
        put(answer, c.word);
        std::vector<std::uint8_t> want(1024, 0);
        put(want, c.want);
        ApplyNudge(answer, {bin, imaginary, c.nudge.units});
        // The whole answer is compared, so a nudge that spilled into a neighbouring word would
        // fail too.
        EXPECT_EQ(answer, want) << bin << (imaginary ? " im " : " re ") << c.nudge.units;
      }
    }
  }
  // Eight bytes end with bin 0, and bin 1's real word would start at byte 8. Such a nudge must
  // change nothing.
  std::vector<std::uint8_t> short_answer(8, 0);
  ApplyNudge(short_answer, {1, false, 1});
  EXPECT_EQ(short_answer, std::vector<std::uint8_t>(8, 0)) << "a word beyond the answer";
}

}  // namespace
}  // namespace brunsvoll::board
