// The tally of a run: frames that fail alike make one group however many
// they are and however their details differ, groups of other faults stay
// apart, and the memory a group holds is bounded.
#include "campaign/tally.h"

#include <gtest/gtest.h>

#include "campaign/frames.h"
#include "tools/board/board.h"

namespace brunsvoll::campaign {
namespace {

std::vector<std::uint8_t> SoundBoardsAnswer(const FrameBytes& frame) {
  std::array<std::uint32_t, 128> words{};
  for (std::size_t n = 0; n < 128; ++n)
    for (std::size_t b = 0; b < 4; ++b) words[n] = words[n] << 8 | frame[9 + 4 * n + b];
  return board::EncodeBins(board::BoardFft(words));
}

// How a frame's answer is spoiled.
enum class Spoil { kNone, kFlip37, kFlip5, kScramble, kShort, kHighBits, kSkip };

FrameResult Judged(const std::string& name, Spoil spoil, std::size_t index, std::size_t suite = 0) {
  FrameResult r;
  r.index = index;
  r.suite = suite;
  r.name = name;
  if (spoil == Spoil::kSkip) {
    r.verdict = Verdict::kSkipped;
    r.diagnosis = "not one frame of 128 words";
    return r;
  }
  const FrameBytes frame = *FrameByName(name);
  std::vector<std::uint8_t> answer = SoundBoardsAnswer(frame);
  switch (spoil) {
    case Spoil::kFlip37:
      answer[8 * 37 + 4 + 2] ^= 0x10;  // bit 12 of bin 37's imaginary word
      break;
    case Spoil::kFlip5:
      answer[8 * 5 + 2] ^= 0x01;  // bit 8 of bin 5's real word
      break;
    case Spoil::kScramble:  // bits 15..8 of every third or fourth word: no fault of the catalogue
      for (std::size_t i = 2; i < answer.size(); i += 4 * (3 + index % 2)) answer[i] ^= 0x44;
      break;
    case Spoil::kShort:
      answer.resize(100 + index);  // a count of its own each time
      break;
    case Spoil::kHighBits:
      answer[0] |= 0x80;  // bit 31 of bin 0's real word
      break;
    case Spoil::kNone:
    case Spoil::kSkip:
      break;
  }
  Judge(frame, answer, JudgeRules{}, r);
  return r;
}

TEST(RunTally, FramesFailingAlikeMakeOneGroupWithTheirCountAndFirstNames) {
  RunTally tally({"built-in", "more"});
  std::size_t index = 0;
  std::vector<RunTally::Place> flips;
  // 81 frames with the same flipped bit, whatever their figures.
  for (int n = 0; n < 81; ++n) {
    FrameResult r =
        Judged("random-" + std::to_string(n) + "-1", Spoil::kFlip37, index++, n < 40 ? 0 : 1);
    if (n == 30) r.input_lost = 2;  // the port lost input while its answer came
    if (n == 31) r.input_lost = 0;  // counted: nothing lost
    flips.push_back(tally.Take(r));
  }
  const struct {
    const char* name;
    Spoil spoil;
  } others[] = {{"impulse-0-512", Spoil::kNone},  {"cos-3-1000", Spoil::kFlip5},
                {"cos-4-1000", Spoil::kScramble}, {"cos-5-1000", Spoil::kScramble},
                {"constant-255", Spoil::kShort},  {"constant-256", Spoil::kShort},
                {"cos-6-1000", Spoil::kHighBits}, {"edge-max", Spoil::kNone},
                {"broken.bin", Spoil::kSkip},     {"impulse-5-1", Spoil::kNone}};
  std::vector<std::string> diagnoses;
  for (const auto& o : others) {
    const FrameResult r = Judged(o.name, o.spoil, index++, 1);
    diagnoses.push_back(r.diagnosis);
    tally.Take(r);
  }
  // The diagnoses of the answers no fault reproduces name their closest
  // faults, which differ; their group does not.
  EXPECT_NE(diagnoses[2], diagnoses[3]);

  EXPECT_EQ(flips[0].group, 0u);
  EXPECT_EQ(flips[0].member, 0u);
  EXPECT_EQ(flips[80].group, 0u);
  EXPECT_EQ(flips[80].member, 80u);
  const std::vector<DiagnosisGroup>& g = tally.groups();
  ASSERT_EQ(g.size(), 7u);
  EXPECT_EQ(GroupHead(g[0]), "FAIL  81 frames  flip-bit: bit 12 of bin 37's imaginary word");
  EXPECT_EQ(g[0].first.size(), kGroupNames) << "the first few names only";
  EXPECT_EQ(g[0].first[1].name, "random-1-1");
  EXPECT_EQ(g[0].first[1].index, 1u);
  EXPECT_EQ(GroupNames(g[0]),
            "random-0-1, random-1-1, random-2-1, random-3-1, random-4-1, random-5-1, random-6-1, "
            "random-7-1 and 73 more");
  EXPECT_EQ(g[0].lost_input, 1u);
  ASSERT_EQ(g[0].first_lost.size(), 1u);
  EXPECT_EQ(g[0].first_lost[0].first.name, "random-30-1");
  EXPECT_EQ(g[0].first_lost[0].second, "input lost while the answer came: 2 overruns");
  EXPECT_EQ(GroupHead(g[1]), "FAIL  1 frame  flip-bit: bit 8 of bin 5's real word");
  // Answers no fault reproduces, whose closest faults differ, are one group.
  EXPECT_EQ(GroupHead(g[2]), "FAIL  2 frames  unknown");
  // Answers of any short length.
  EXPECT_EQ(GroupHead(g[3]), "NO ANSWER  2 frames  no answer");
  EXPECT_EQ(GroupHead(g[4]), std::string("FAIL  1 frame  ") + kHighBitsFault);
  EXPECT_EQ(GroupHead(g[5]), "OUT OF RANGE  1 frame  out of range; fault: none");
  EXPECT_EQ(GroupHead(g[6]), "SKIPPED  1 frame  not sent");
  // Shown by verdict, the larger groups first.
  EXPECT_EQ(tally.Ranked(), (std::vector<std::size_t>{0, 2, 1, 4, 3, 6, 5}));

  EXPECT_EQ(TotalsLine(tally.totals()),
            "totals: 91 frames, 2 passed, 85 failed, 2 no answer, 1 out of range, 1 skipped");
  ASSERT_EQ(tally.suites().size(), 2u);
  EXPECT_EQ(CountsText(tally.suites()[0]),
            "40 frames, 0 passed, 40 failed, 0 no answer, 0 out of range, 0 skipped");
  EXPECT_EQ(CountsText(tally.suites()[1]),
            "51 frames, 2 passed, 45 failed, 2 no answer, 1 out of range, 1 skipped");
  // The one-unit impulse: its SQNR says nothing of the board.
  EXPECT_EQ(tally.sqnr_says_nothing(), 1u);
  EXPECT_EQ(tally.first_sqnr_says_nothing().front().name, "impulse-5-1");
  EXPECT_EQ(tally.out_of_range(), 1u);
  const std::vector<std::string> lines = TallyLines(tally);
  ASSERT_EQ(lines.size(), 2u + 7 + 1);
  EXPECT_EQ(lines[0], "suite built-in: " + CountsText(tally.suites()[0]));
  EXPECT_EQ(lines[2],
            "diagnosis FAIL  81 frames  flip-bit: bit 12 of bin 37's imaginary word  (random-0-1, "
            "random-1-1, random-2-1, random-3-1, random-4-1, random-5-1, random-6-1, random-7-1 "
            "and 73 more)");
  EXPECT_EQ(lines[3], "diagnosis FAIL  2 frames  unknown  (cos-4-1000, cos-5-1000)");
  EXPECT_TRUE(lines.back().starts_with("1 frame has an SQNR that says nothing of the board"))
      << lines.back();
}

// However many kinds of fault come, a verdict has at most kMaxGroups groups
// and one more that counts the rest.
TEST(RunTally, FaultsBeyondTheGroupsItTellsApartAreCountedTogether) {
  RunTally tally;
  for (std::size_t i = 0; i < kMaxGroups + 30; ++i) {
    FrameResult r;
    r.index = i;
    r.name = "frame-" + std::to_string(i);
    r.verdict = Verdict::kFail;
    r.fault = "fault " + std::to_string(i % (kMaxGroups + 10));
    tally.Take(r);
  }
  ASSERT_EQ(tally.groups().size(), kMaxGroups + 1);
  const DiagnosisGroup& other = tally.groups().back();
  EXPECT_EQ(other.key, kOtherFaults);
  EXPECT_EQ(other.frames, 10u) << "faults 100 to 109";
  EXPECT_EQ(tally.groups()[0].frames, 2u) << "fault 0, at 0 and 110";
  EXPECT_EQ(tally.totals().failed, kMaxGroups + 30);
}

TEST(RunTally, TheVerdictLineSaysWhatTheRunCameTo) {
  const auto totals = [](std::size_t passed, std::size_t failed, std::size_t no_answer,
                         std::size_t out_of_range, std::size_t skipped, std::size_t sent) {
    Totals t;
    t.passed = passed;
    t.failed = failed;
    t.no_answer = no_answer;
    t.out_of_range = out_of_range;
    t.skipped = skipped;
    t.frames = passed + failed + no_answer + out_of_range + skipped;
    t.sent = sent;
    return t;
  };
  RunSummary stopped;
  stopped.stopped = true;
  stopped.done = 120;
  stopped.total = 337;
  const struct {
    Totals totals;
    RunSummary run;
    const char* line;
  } cases[] = {
      {totals(332, 0, 0, 5, 0, 337),
       {},
       "PASS: 332 of 337 frames passed, 5 out of range (not judged)"},
      {totals(7, 0, 0, 0, 0, 7), {}, "PASS: 7 of 7 frames passed"},
      {totals(256, 80, 1, 0, 0, 337),
       {},
       "FAIL: 81 of 337 frames did not pass (80 failed, 1 no answer)"},
      {totals(0, 16, 0, 0, 1, 16),
       {},
       "FAIL: 17 of 17 frames did not pass (16 failed, 1 not sent)"},
      {totals(120, 0, 0, 0, 0, 120), stopped,
       "FAIL: 120 of 120 frames passed; stopped by the user after 120 of 337 frames"},
      {totals(0, 0, 0, 0, 3, 0), {}, "FAIL: no frame was sent (3 frames)"},
      {totals(0, 0, 0, 0, 0, 0), {}, "FAIL: no frame was judged"},
  };
  for (const auto& c : cases) EXPECT_EQ(VerdictLine(c.totals, c.run), c.line);
}

}  // namespace
}  // namespace brunsvoll::campaign
