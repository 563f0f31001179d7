// "Check the board's answer" against the virtual board, through the batch
// driver: test signals go out by "Send" (from the workbench's own script) or
// "Send binary" (frames written here), the board's answers come back by
// "Receive", and each check writes its verdict as a "check:" line.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board_process.h"
#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// A frame of 128 samples in units of 2^-9, as "Convert to bin" makes one.
std::string Frame(const std::vector<std::pair<long double, long double>>& samples) {
  std::string bytes = "\x33";
  const auto put = [&bytes](std::uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(word >> shift);
  };
  put(0x8000);
  put(128);
  for (const auto& [re, im] : samples) {
    const auto r = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(re)));
    const auto i = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(im)));
    put(std::uint32_t{i} << 16 | r);
  }
  return bytes;
}

// A sum of complex exponentials: amplitude (workbench units of 512), bin and
// phase of each, divided by `normalization`.
struct Component {
  long double amplitude;
  int bin;
  long double phase;
};
std::string Mix(const std::vector<Component>& components, long double normalization) {
  std::vector<std::pair<long double, long double>> samples(128);
  for (int n = 0; n < 128; ++n)
    for (const Component& c : components) {
      const long double angle = 2 * kPi * c.bin * n / 128 + c.phase;
      samples[static_cast<std::size_t>(n)].first +=
          512 * c.amplitude * std::cos(angle) / normalization;
      samples[static_cast<std::size_t>(n)].second +=
          512 * c.amplitude * std::sin(angle) / normalization;
    }
  return Frame(samples);
}

// Eight exponentials on distinct bins, the first of amplitude 4 and the
// others from 1 to 4, at random phases: bins up to 4 x 128 x 512 = 262144,
// twice what 18 bits hold. Divided by the normalization 8, every sample and
// bin is well in range, and the board's errors stay within its bound of 64
// (the largest over 20 000 mixes was 46 units).
constexpr long double kMixNormalization = 8;
std::vector<Component> RandomMix(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> bin(0, 127);
  std::uniform_real_distribution<double> amplitude(1, 4), phase(0, 2 * 3.14159265358979);
  std::vector<Component> mix;
  while (mix.size() < 8) {
    const int b = bin(random);
    bool taken = false;
    for (const Component& c : mix) taken = taken || c.bin == b;
    if (taken) continue;
    mix.push_back({mix.empty() ? 4.0L : amplitude(random), b, phase(random)});
  }
  return mix;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

// The log lines of the last check's listing.
std::vector<std::string> LastListing(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line == "Board answer against the exact transform of the frame sent") lines.clear();
    lines.push_back(line);
  }
  return lines;
}

// Sends, gives the board time to answer, receives and checks. At the line
// rate the 1024 bytes take 0.53 s; a second read takes what a slow machine
// left for it.
std::string SendReceiveCheck(const std::string& send, bool line_rate) {
  return send +
         (line_rate ? "wait 600\npress Button5\npress Button5\n" : "wait 50\npress Button5\n") +
         "press Checktheboardsanswer1\n";
}

// Ticks the 64 cosine boxes: CheckBox7..11, 76..131 and 17..19.
std::string AllCosines() {
  std::string s;
  for (const auto& [first, last] : {std::pair{7, 11}, std::pair{76, 131}, std::pair{17, 19}})
    for (int n = first; n <= last; ++n) s += "check CheckBox" + std::to_string(n) + "\n";
  return s;
}

constexpr char kConvertAndSend[] =
    "press Button16\npress Button14\n"
    "set Edit1 fft_01_80auto.asm\nset Edit3 fft_01_80auto.bin\npress Button2\npress Button3\n";

struct Speed {
  const char* name;
  bool line_rate;
};
void PrintTo(const Speed& speed, std::ostream* os) { *os << speed.name; }

class CheckRoundTrip : public ::testing::TestWithParam<Speed> {};

TEST_P(CheckRoundTrip, FourSignalsPassAndTheUnnormalizedMixFailsOutOfRange) {
  const bool line_rate = GetParam().line_rate;
  TempDir dir;
  BoardProcess board(dir,
                     line_rate ? std::vector<std::string>{} : std::vector<std::string>{"--fast"});
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  const unsigned seed = std::random_device{}();
  std::cout << "random mix seed " << seed << "\n";
  dir.Write("harmonic50.bin", Mix({{1, 50, 0}}, 1));
  dir.Write("mix.bin", Mix(RandomMix(seed), kMixNormalization));
  dir.Write("mix-unnormalized.bin", Mix(RandomMix(seed), 1));

  const struct {
    const char* name;
    std::string steps;  // the sending steps
  } cases[] = {
      {"cos X + sin X", std::string("check CheckBox2\ncheck CheckBox7\n") + kConvertAndSend},
      {"a single high harmonic", "set Edit3 harmonic50.bin\npress Button9\n"},
      {"all 64 cosines and the constant level",
       "uncheck CheckBox2\n" + AllCosines() + "check CheckBox13\nset Edit11 1\n" + kConvertAndSend},
      {"a random mix", "set Edit3 mix.bin\npress Button9\n"},
      {"the random mix unnormalized", "set Edit3 mix-unnormalized.bin\npress Button9\n"},
  };
  std::string script = "press Button4\n";
  for (const auto& c : cases) script += SendReceiveCheck(c.steps, line_rate);
  const auto r = RunBatch(script, dir.path());
  EXPECT_EQ(r.status, 1) << "one check failed\n" << r.err;

  const std::vector<std::string> verdicts = LinesStartingWith(r.err, "check: ");
  ASSERT_EQ(verdicts.size(), std::size(cases)) << r.err;
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    const bool last = i + 1 == verdicts.size();
    EXPECT_EQ(verdicts[i].rfind(last ? "check: FAIL " : "check: PASS max error ", 0), 0u)
        << cases[i].name << ": " << verdicts[i];
    std::cout << GetParam().name << ", " << cases[i].name << ": " << verdicts[i] << "\n";
  }
  // The unnormalized mix: its first component is 4 x 128 x 512 = 262144 in
  // its bin, beyond 18 bits, and that bin is marked.
  const std::vector<Component> mix = RandomMix(seed);
  const std::vector<std::string> listing = LastListing(r.out);
  // The summary's six lines (and under the SQNR, when the wraps' errors
  // outweigh the signal, the line that says so), then "bit-exact ...: yes".
  const bool sqnr_note = listing.size() > 2 + 128 + 3 &&
                         listing[2 + 128 + 3].starts_with("SQNR below 0 dB: the errors outweigh");
  ASSERT_EQ(listing.size(), 2u + 128 + 6 + 1 + (sqnr_note ? 1 : 0)) << r.out;
  const std::string& strongest = listing[2 + static_cast<std::size_t>(mix[0].bin)];
  EXPECT_NE(strongest.find("  out of range"), std::string::npos) << strongest;
  int marked = 0;
  for (const std::string& line : listing) marked += line.ends_with("  out of range");
  EXPECT_GE(marked, 1);
  EXPECT_EQ(listing[listing.size() - 4].rfind("bins out of range: " + std::to_string(marked), 0),
            0u)
      << listing[listing.size() - 4];
  EXPECT_NE(verdicts.back().find(std::to_string(marked) + (marked == 1 ? " bin" : " bins") +
                                 " out of range"),
            std::string::npos)
      << verdicts.back();
}

std::string SpeedName(const ::testing::TestParamInfo<Speed>& p) {
  return p.param.line_rate ? "LineRate" : "Fast";
}
INSTANTIATE_TEST_SUITE_P(Board, CheckRoundTrip,
                         ::testing::Values(Speed{"line rate", true}, Speed{"fast", false}),
                         SpeedName);

TEST(CheckBatch, ACorruptedWordFailsNamingItsBin) {
  TempDir dir;
  BoardProcess board(dir, {"--fast", "--flip-bit", "37:im:12"});
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  dir.Write("mix.bin", Mix(RandomMix(7), kMixNormalization));
  const auto r =
      RunBatch("press Button4\n" + SendReceiveCheck("set Edit3 mix.bin\npress Button9\n", false),
               dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<std::string> verdicts = LinesStartingWith(r.err, "check: ");
  ASSERT_EQ(verdicts.size(), 1u) << r.err;
  // Bit 12 is worth 4096 units, against errors of a few tens.
  const std::string fail = "check: FAIL max error ";
  ASSERT_EQ(verdicts[0].rfind(fail, 0), 0u) << verdicts[0];
  EXPECT_NEAR(std::stod(verdicts[0].substr(fail.size())), 4096, 64) << verdicts[0];
  EXPECT_NE(verdicts[0].find(" at bin 37 over the tolerance 64"), std::string::npos) << verdicts[0];
  const std::vector<std::string> listing = LastListing(r.out);
  // The summary's six lines, then the two of the diagnosis.
  ASSERT_EQ(listing.size(), 2u + 128 + 6 + 2);
  EXPECT_EQ(listing[listing.size() - 3], "tolerance 64: FAIL at bin 37");
  EXPECT_TRUE(listing[listing.size() - 8].ends_with(" at bin 37, imaginary part"));
  EXPECT_NE(ReadFile(dir / "err").find("flipped bit 12 of bin 37's imaginary word"),
            std::string::npos);
}

TEST(CheckBatch, TheExitStatusTellsWhetherEveryCheckPassed) {
  TempDir dir;
  BoardProcess board(dir, {"--fast"});
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  dir.Write("one.bin", Mix({{1, 1, 0}}, 1));
  const std::string round = SendReceiveCheck("set Edit3 one.bin\npress Button9\n", false);
  const struct {
    const char* name;
    std::string script;
    int status;
    std::vector<std::string> verdicts;  // the start of each
  } cases[] = {
      {"every check passed", "press Button4\n" + round + round, 0, {"check: PASS", "check: PASS"}},
      {"no check at all", "press Button12\n", 0, {}},
      {"a check with nothing sent",
       "press Checktheboardsanswer1\n",
       1,
       {"check: FAIL no frame has been sent"}},
      {"a tolerance below the board's errors",
       "enter 16\npress Checktolerance1\npress Button4\n" + round,
       1,
       {"check: FAIL max error 30.35 at bin 1 over the tolerance 16"}},
      {"a failed check, then a pass",
       "press Button4\nset Edit3 one.bin\npress Button9\npress Checktheboardsanswer1\n"
       "wait 50\npress Button5\npress Checktheboardsanswer1\n",
       1,
       {"check: FAIL the answer holds 0 bytes; 1024 needed", "check: PASS"}},
      {"a failed check, then Exit",
       "press Checktheboardsanswer1\nanswer yes\npress Exit1\n",
       1,
       {"check: FAIL"}},
      {"a failed check, then a script error",
       "press Checktheboardsanswer1\nbogus\n",
       2,
       {"check: FAIL"}},
  };
  for (const auto& c : cases) {
    const auto r = RunBatch(c.script, dir.path());
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    const std::vector<std::string> verdicts = LinesStartingWith(r.err, "check: ");
    ASSERT_EQ(verdicts.size(), c.verdicts.size()) << c.name << "\n" << r.err;
    for (std::size_t i = 0; i < verdicts.size(); ++i)
      EXPECT_EQ(verdicts[i].rfind(c.verdicts[i], 0), 0u) << c.name << ": " << verdicts[i];
  }
}

TEST(CheckBatch, HighBitsThatSignExtendPassAndAnyOthersFailNamingTheFirstWord) {
  // cos X + sin X: 65503 in bin 1, small negative and positive values and
  // zeros elsewhere.
  const struct {
    std::vector<std::string> board;
    int status;
    std::string verdict;  // the whole check: line
    std::string listed;   // a line of the listing, "" for none
  } cases[] = {
      {{}, 0, "check: PASS max error 30.35 at bin 1 (tolerance 64), RMS 3.83, SQNR 60.6 dB", ""},
      {{"--high-bits", "sign"},
       0,
       "check: PASS max error 30.35 at bin 1 (tolerance 64), RMS 3.83, SQNR 60.6 dB, 32 words "
       "with stray high bits",
       "words with stray high bits: 32 ("},
      {{"--high-bits", "ones"},
       1,
       "check: FAIL 224 words with bits 31..18 neither zero nor copies of bit 17 (the first at "
       "bin 0 re: FFFC0000), max error 30.35 at bin 1 (tolerance 64), RMS 3.83, SQNR 60.6 dB, 256 "
       "words with stray high bits",
       "words with bits 31..18 neither zero nor copies of bit 17: 224 (bin 0 re, 0 im, "},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::vector<std::string> args{"--fast"};
    args.insert(args.end(), c.board.begin(), c.board.end());
    BoardProcess board(dir, args);
    ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
    dir.Write("one.bin", Mix({{1, 1, 0}}, 1));
    const auto r =
        RunBatch("press Button4\n" + SendReceiveCheck("set Edit3 one.bin\npress Button9\n", false),
                 dir.path());
    const std::string shown = ::testing::PrintToString(c.board);
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
    EXPECT_EQ(LinesStartingWith(r.err, "check: "), std::vector<std::string>{c.verdict}) << shown;
    if (!c.listed.empty()) {
      EXPECT_EQ(LinesStartingWith(r.out, c.listed).size(), 1u) << shown << "\n" << r.out;
    }
  }
}

TEST(CheckBatch, TheToleranceDialogTakesAQueuedEntryAndIsReported) {
  TempDir dir;
  const auto r = RunBatch(
      "press Checktolerance1\nenter 100\npress Checktolerance1\nenter x\npress Checktolerance1\n"
      "enter -5\npress Checktolerance1\n",
      dir.path());
  EXPECT_EQ(r.status, 0);
  const std::string dialog =
      "enter: Check tolerance: Largest |board - exact| that passes, in units of 2^-9:\n";
  EXPECT_EQ(r.err, dialog + dialog + "status: Check tolerance 100 units\n" + dialog +
                       "error: brunsvoll: 'x' is not a valid integer value.\n" + dialog +
                       "message: Error: Tolerance must not be negative\n");
}

TEST(CheckBatch, TheDefaultFollowsTheReferencesOwnErrorAndASetToleranceOverridesIt) {
  // A full-scale impulse at 91: the board's transform errs by 94.63 units
  // there, and is right bit for bit.
  TempDir dir;
  BoardProcess board(dir, {"--fast"});
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  std::vector<std::pair<long double, long double>> impulse(128);
  impulse[91] = {32767, -32768};
  dir.Write("impulse.bin", Frame(impulse));
  const std::string round = SendReceiveCheck("set Edit3 impulse.bin\npress Button9\n", false);
  const auto r =
      RunBatch("press Button4\n" + round + "enter 64\npress Checktolerance1\n" + round, dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(LinesStartingWith(r.err, "check: "),
            (std::vector<std::string>{
                "check: PASS max error 94.63 at bin 5 (tolerance 95), RMS 27.23, SQNR 61.6 dB",
                "check: FAIL max error 94.63 at bin 5 over the tolerance 64, RMS 27.23, SQNR 61.6 "
                "dB"}))
      << r.err;
  EXPECT_EQ(LinesStartingWith(r.err, "check-exact: "),
            (std::vector<std::string>{"check-exact: yes", "check-exact: yes"}));
}

TEST(CheckBatch, AFrameTheTransformOverflowsInsideIsJudgedByBitExactness) {
  // The odd samples only, 2800 i^(m+1) at n = 2m + 1: the bins fit 18 bits
  // (126713.54 at most), but the last stage's input, 179200 i, does not, and
  // the board wraps it. Only the board's own answer passes.
  std::vector<std::pair<long double, long double>> samples(128);
  constexpr std::pair<int, int> kTurns[] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  for (std::size_t m = 0; m < 64; ++m)
    samples[2 * m + 1] = {2800 * kTurns[m % 4].first, 2800 * kTurns[m % 4].second};
  const std::string rule =
      "the frame overflows 18 bits inside the fixed-point transform: judged by bit-exactness "
      "with the reference";
  const struct {
    const char* fault;    // as --fault takes it, or none
    std::string verdict;  // the start of the check: line
    std::string judged;   // the listing's verdict line
    int status;
  } cases[] = {
      {"", "check: PASS max error 185357.54 at bin 16 (" + rule + "), ", rule + ": PASS", 0},
      {"saturate", "check: FAIL max error 34042.54 at bin 16, not bit-exact at bin 16 (" + rule,
       rule + ": FAIL at bin 16", 1},
      {"shift-10", "check: FAIL max error ", rule + ": FAIL at bin ", 1},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::vector<std::string> args{"--fast"};
    if (*c.fault) args.insert(args.end(), {"--fault", c.fault});
    BoardProcess board(dir, args);
    ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
    dir.Write("wraps.bin", Frame(samples));
    const auto r = RunBatch(
        "press Button4\n" + SendReceiveCheck("set Edit3 wraps.bin\npress Button9\n", false),
        dir.path());
    EXPECT_EQ(r.status, c.status) << c.fault << "\n" << r.err;
    const std::vector<std::string> verdicts = LinesStartingWith(r.err, "check: ");
    ASSERT_EQ(verdicts.size(), 1u) << r.err;
    EXPECT_EQ(verdicts[0].rfind(c.verdict, 0), 0u) << c.fault << ": " << verdicts[0];
    EXPECT_NE(verdicts[0].find("(" + rule + "), RMS "), std::string::npos) << verdicts[0];
    const std::vector<std::string> listing = LastListing(r.out);
    ASSERT_GE(listing.size(), 2u + 128 + 7) << r.out;
    // Under the SQNR, for the board's own answer, the line that says why it
    // is below 0 dB: the wraps' errors outweigh the signal.
    const bool note = listing[2 + 128 + 3].starts_with("SQNR below 0 dB: ");
    EXPECT_EQ(note, !*c.fault) << c.fault << ": " << listing[2 + 128 + 3];
    const std::string& judged = listing[2 + 128 + 5 + (note ? 1 : 0)];
    EXPECT_EQ(judged.rfind(c.judged, 0), 0u) << judged;
  }
}

// Full-scale noise: its bins overflow 18 bits and its words fill every bit,
// so that each fault of the catalogue gives an answer of its own.
std::string Noise(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(-32767, 32767);
  std::vector<std::pair<long double, long double>> samples(128);
  for (auto& [re, im] : samples) {
    re = value(random);
    im = value(random);
  }
  return Frame(samples);
}

struct FaultCase {
  const char* name;         // as --fault takes it
  const char* description;  // as the check names it
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class CheckFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CheckFaults, TheBoardsFaultIsNamedExactlyForEveryFrame) {
  const FaultCase& fault = GetParam();
  TempDir dir;
  std::vector<std::string> args{"--fast"};
  if (*fault.name) args.insert(args.end(), {"--fault", fault.name});
  BoardProcess board(dir, args);
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  std::string script = "press Button4\n";
  for (const unsigned seed : {3u, 17u, 2024u}) {
    const std::string name = "noise" + std::to_string(seed) + ".bin";
    dir.Write(name, Noise(seed));
    script += SendReceiveCheck("set Edit3 " + name + "\npress Button9\n", false);
  }
  const auto r = RunBatch(script, dir.path());
  const std::vector<std::string> exact = LinesStartingWith(r.err, "check-exact: ");
  const std::vector<std::string> faults = LinesStartingWith(r.err, "check-fault: ");
  ASSERT_EQ(exact.size(), 3u) << r.err;
  ASSERT_EQ(faults.size(), 3u) << r.err;
  for (std::size_t i = 0; i < 3; ++i) {
    if (*fault.name) {
      EXPECT_EQ(exact[i].rfind("check-exact: no: ", 0), 0u) << exact[i];
      EXPECT_EQ(faults[i], "check-fault: " + std::string(fault.name) +
                               ": the answer is the reference with: " + fault.description);
    } else {
      EXPECT_EQ(exact[i], "check-exact: yes");
      EXPECT_EQ(faults[i], "check-fault: none");
    }
  }
  // The lines follow their check: line.
  EXPECT_NE(r.err.find("\ncheck-exact: "), std::string::npos);
  EXPECT_EQ(LinesStartingWith(r.err, "check: ").size(), 3u);
  const std::vector<std::string> listing = LastListing(r.out);
  ASSERT_GE(listing.size(), 2u);
  if (*fault.name) {
    EXPECT_EQ(listing.back(),
              "the answer is the reference with: " + std::string(fault.description));
    EXPECT_EQ(listing[listing.size() - 2],
              "bit-exact with the fixed-point reference: " +
                  exact.back().substr(std::string("check-exact: ").size()));
  } else {
    EXPECT_EQ(listing.back(), "bit-exact with the fixed-point reference: yes");
  }
}

std::string FaultCaseName(const ::testing::TestParamInfo<FaultCase>& p) {
  std::string name = *p.param.name ? p.param.name : "none";
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}
INSTANTIATE_TEST_SUITE_P(
    Board, CheckFaults,
    ::testing::Values(
        FaultCase{"", ""},
        FaultCase{"swap-answer-words", "the real and imaginary words of the answer swapped"},
        FaultCase{"little-endian", "the answer's words in little-endian byte order"},
        FaultCase{"byte-late", "the answer one byte late (a byte doubled or added on the line)"},
        FaultCase{"byte-early", "the answer one byte early (a byte lost on the line)"},
        FaultCase{"natural-order", "the input loaded in natural order, not bit-reversed"},
        FaultCase{"conjugate-twiddles", "conjugated twiddles (the inverse direction)"},
        FaultCase{"shift-10", "the product shifted by 10, not 9"},
        FaultCase{"saturate", "saturation, not wrap, at 18 bits"},
        FaultCase{"flip-bit", "bit 12 of bin 37's imaginary word"},
        FaultCase{"stuck-bit", "bit 6 stuck at 1 in every word"}),
    FaultCaseName);

}  // namespace
}  // namespace brunsvoll::testing
