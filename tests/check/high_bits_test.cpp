// The high bits of the answer's words: copies of bit 17 (a sign extension)
// pass, any others fail the check at their bin and part.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/board_check.h"
#include "check/check_report.h"
#include "check_bytes.h"

namespace brunsvoll {
namespace {

// A word of the answer replaced: bin, part, the word.
struct ReplacedWord {
  int bin;
  bool imaginary;
  std::uint32_t word;
};

Bytes WithWords(Bytes answer, const std::vector<ReplacedWord>& words) {
  for (const ReplacedWord& w : words)
    for (int b = 0; b < 4; ++b)
      answer[8 * static_cast<std::size_t>(w.bin) + (w.imaginary ? 4 : 0) +
             static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(w.word >> (24 - 8 * b));
  return answer;
}

TEST(BoardCheck, StrayHighBitsThatSignExtendPassAndAnyOthersFailAtTheirBinAndPart) {
  // The impulse (-5, 3): -5 and 3 in every bin, the words 0003FFFB and
  // 00000003 as the board sends them; values exact, tolerance 0.
  std::vector<ReplacedWord> sign_extended;
  for (int k = 0; k < 128; ++k) sign_extended.push_back({k, false, 0xFFFFFFFBu});
  const struct {
    const char* what;
    std::vector<ReplacedWord> words;
    std::vector<StrayWord> strays, bad;
    std::string verdict;
    std::vector<std::string> tagged;  // the ends of the lines of the bad words' bins
    std::string listed;               // the listing's line of the bad words ("" for none)
  } cases[] = {
      {"every negative value sign-extended",
       sign_extended,
       [] {
         std::vector<StrayWord> v;
         for (int k = 0; k < 128; ++k) v.push_back({k, false});
         return v;
       }(),
       {},
       "PASS max error 0.00 at bin 0 (tolerance 0), RMS 0.00, SQNR inf dB, 128 words with stray "
       "high bits",
       {},
       ""},
      {"bit 20 of a negative value",
       {{3, false, 0x0013FFFBu}},
       {{3, false}},
       {{3, false}},
       "FAIL 1 word with bits 31..18 neither zero nor copies of bit 17 (the first at bin 3 re: "
       "0013FFFB), max error 0.00 at bin 0 (tolerance 0), RMS 0.00, SQNR inf dB, 1 word with "
       "stray high bits",
       {"  stray high bits re  not sign-extended re"},
       "words with bits 31..18 neither zero nor copies of bit 17: 1 (bin 3 re)"},
      {"bits 31..18 set on a positive value and on zero",
       {{100, true, 0xFFFC0003u}, {120, false, 0xFFFFFFFBu}, {120, true, 0x80000003u}},
       {{100, true}, {120, false}, {120, true}},
       {{100, true}, {120, true}},
       "FAIL 2 words with bits 31..18 neither zero nor copies of bit 17 (the first at bin 100 im: "
       "FFFC0003), max error 0.00 at bin 0 (tolerance 0), RMS 0.00, SQNR inf dB, 3 words with "
       "stray high bits",
       {"  stray high bits im  not sign-extended im",
        "  stray high bits re im  not sign-extended im"},
       "words with bits 31..18 neither zero nor copies of bit 17: 2 (bin 100 im, 120 im)"},
  };
  const Bytes sent = Frame(Impulse(-5, 3));
  const Bytes exact = Answer(std::vector<std::pair<int, int>>(128, {-5, 3}));
  for (const auto& c : cases) {
    const BoardCheck check = CheckBoardAnswer(sent, WithWords(exact, c.words), 0);
    const std::vector<std::string> lines = CheckListing(check);
    ASSERT_TRUE(check.checked) << c.what;
    EXPECT_EQ(check.pass, c.bad.empty()) << c.what;
    EXPECT_EQ(check.strays, c.strays) << c.what;
    EXPECT_EQ(check.bad_high, c.bad) << c.what;
    EXPECT_EQ(CheckVerdictText(check), c.verdict) << c.what;
    EXPECT_EQ(check.answer.re[3], -5) << "the value is read from bits 17..0";
    for (std::size_t i = 0; i < c.tagged.size(); ++i) {
      const std::string& line = lines[2 + static_cast<std::size_t>(c.bad[i].bin)];
      EXPECT_TRUE(line.ends_with(c.tagged[i])) << c.what << ": " << line;
    }
    // The summary's lines, the bad words' own after the strays' when there
    // are any; the verdict names the first bad word's bin.
    const auto strays_line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.starts_with("words with stray high bits: ");
    });
    ASSERT_NE(strays_line, lines.end());
    if (c.listed.empty()) {
      EXPECT_EQ(*(strays_line + 1), "tolerance 0: PASS") << c.what;
    } else {
      EXPECT_EQ(*(strays_line + 1), c.listed) << c.what;
      EXPECT_EQ(*(strays_line + 2), "tolerance 0: FAIL at bin " + std::to_string(c.bad[0].bin))
          << c.what;
      EXPECT_EQ(CheckStatusText(check).substr(0, 19 + c.verdict.size() - 5),
                "Board answer FAIL: " + c.verdict.substr(5))
          << c.what;
    }
  }
  // A fault beside them keeps its place in the verdict: the largest error.
  Bytes off = WithWords(exact, {{3, false, 0xFFFC0000u}});
  off[8 * 9 + 3] ^= 0x40;  // bin 9's real value off by 64
  const BoardCheck both = CheckBoardAnswer(sent, off, 32);
  EXPECT_EQ(both.failed_bin, 9);
  EXPECT_TRUE(CheckVerdictText(both).starts_with(
      "FAIL 1 word with bits 31..18 neither zero nor copies of bit 17 (the first at bin 3 re: "
      "FFFC0000), max error 64.00 at bin 9 over the tolerance 32"))
      << CheckVerdictText(both);
}

}  // namespace
}  // namespace brunsvoll
