// The plan: suite files, folders of frame files and the frames they give.
#include "campaign/plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "fft/script_writer.h"
#include "hexfile/convert.h"
#include "tempdir.h"

namespace brunsvoll::campaign {
namespace {

using testing::TempDir;

// Takes the bytes by range, so zero bytes inside the frame are kept and do not end the string.
std::string AsText(const FrameBytes& f) { return std::string(f.begin(), f.end()); }

// The script "Generate sinX/cosX combination" writes for cos X + sin X.
std::string CosSinScript() {
  // One full turn over the 128 samples: sample 0 is cos 1 and sin 0, sample 32 is cos 0 and sin 1.
  // The values are floats, and the script writer turns them into the board's units.
  std::array<float, kFftSize> re{}, im{};
  for (int n = 0; n < kFftSize; ++n) {
    re[n] = static_cast<float>(std::cos(2 * 3.14159265358979 * n / 128));
    im[n] = static_cast<float>(std::sin(2 * 3.14159265358979 * n / 128));
  }
  // The writer also takes two integer arrays. They stay zero here, as the signal is in the float
  // ones.
  OneBasedArray<std::int32_t, kFftSize> unused{};
  return TestVectorScript({TransformDirection::kFft, true, true, false}, re, im, unused, unused);
}

// Blanks around an entry and the CR of a CRLF line end are dropped, while blanks inside a path
// stay. Empty lines and comments, indented ones too, give no entry, and the last line needs no
// newline.
TEST(SuiteFile, LinesEntriesTolerancesAndComments) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, int>> lines;  // tolerance -1: none
  } cases[] = {
      {"impulses\n", {{"impulses", -1}}},
      {"# nightly\n\n  impulses  \r\nharmonics tolerance 32\n",
       {{"impulses", -1}, {"harmonics", 32}}},
      {"frames/ with blanks/x.asm tolerance 0", {{"frames/ with blanks/x.asm", 0}}},
      {"   # indented comment\nrandom:5:1 tolerance 100\n", {{"random:5:1", 100}}},
  };
  for (const Case& c : cases) {
    std::vector<SuiteLine> lines;
    std::string error;
    ASSERT_TRUE(ParseSuiteFile(c.text, lines, error)) << c.text << error;
    ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].entry, c.lines[i].first);
      // -1 can stand for "none" because a negative tolerance is refused by the parser and so
      // cannot be a real value.
      EXPECT_EQ(lines[i].tolerance.value_or(-1), c.lines[i].second);
      EXPECT_FALSE(lines[i].bit_exact);
    }
  }
}

// The options are read from the end of the line and need an entry before them. Alone on its line,
// or in the middle of a path, "bit-exact" is part of the name.
TEST(SuiteFile, ALineMayAskForBitExactnessBeforeOrAfterItsTolerance) {
  const struct {
    const char* text;
    const char* entry;
    int tolerance;  // -1: none
    bool bit_exact;
  } cases[] = {
      {"vectors/ bit-exact", "vectors/", -1, true},
      {"harmonics tolerance 32 bit-exact", "harmonics", 32, true},
      {"harmonics bit-exact tolerance 32", "harmonics", 32, true},
      {"harmonics   bit-exact  \r", "harmonics", -1, true},
      {"bit-exact", "bit-exact", -1, false},  // a suite of that name
      {"my bit-exact frames/", "my bit-exact frames/", -1, false},
  };
  for (const auto& c : cases) {
    std::vector<SuiteLine> lines;
    std::string error;
    ASSERT_TRUE(ParseSuiteFile(c.text, lines, error)) << c.text << error;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].entry, c.entry) << c.text;
    EXPECT_EQ(lines[0].tolerance.value_or(-1), c.tolerance) << c.text;
    EXPECT_EQ(lines[0].bit_exact, c.bit_exact) << c.text;
  }
}

// The number in the message counts lines from 1. 9999999999 is more than a 32-bit integer holds
// and must be refused, not cut down to some other tolerance. A file with nothing but comments is
// an error as well, since a run of no frames would look like a success.
TEST(SuiteFile, LinesThatDoNotFitAreErrorsWithTheirNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"impulses\nharmonics tolerance -3\n", "line 2: the tolerance must be a whole number"},
      {"impulses tolerance x", "line 1: the tolerance"},
      {"impulses tolerance 9999999999", "line 1: the tolerance"},
      {"# only a comment\n\n", "no suite is named"},
      {"", "no suite is named"},
  };
  for (const auto& [text, message] : cases) {
    std::vector<SuiteLine> lines;
    std::string error;
    EXPECT_FALSE(ParseSuiteFile(text, lines, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

// The files' first letters fix the order in which the plan must list them. A file that is not one
// frame stays in the plan with its reason, so that the run can report it as skipped; the hidden
// file and the subfolder are left out without a word.
TEST(Plan, AFolderGivesItsFramesByNameAndSkipsWhatIsNotOneFrame) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((dir / "frames/sub").c_str(), 0777), 0);
  const FrameBytes impulse = *FrameByName("impulse-5-512");
  dir.Write("frames/a-script.asm", CosSinScript());
  dir.Write("frames/b-image.bin", AsText(impulse));
  // 265 bytes are the 9 of the header and 4 * 64, which is where the 64 words in the expected
  // message come from.
  dir.Write("frames/c-short.bin", AsText(impulse).substr(0, 265));
  dir.Write("frames/d-text.txt", "this is no frame\n");
  dir.Write("frames/e-two.bin", AsText(impulse) + AsText(impulse));
  dir.Write("frames/f-empty.asm", "");
  dir.Write("frames/.hidden", "x");
  dir.Write("frames/sub/ignored.bin", AsText(impulse));
  // Opening a FIFO for reading normally waits until someone writes to it, so the file's type has
  // to be looked at first or the plan would hang here.
  ASSERT_EQ(::mkfifo((dir / "frames/g-fifo").c_str(), 0666), 0);
  Plan plan;
  std::string error;
  ASSERT_TRUE(AddSuites("frames", 64, dir.path(), plan, error)) << error;
  // Nine entries were made in the folder, less .hidden and sub.
  ASSERT_EQ(plan.size(), 7u);
  const std::pair<const char*, const char*> expected[] = {
      {"a-script.asm", ""},
      {"b-image.bin", ""},
      {"c-short.bin",
       "not one frame of 128 words: read as a binary image, the frame holds 64 words; 128 "
       "needed"},
      {"d-text.txt",
       "not one frame of 128 words: read as a script (as \"Convert to bin\" reads it) it "
       "converts to 0 bytes, ending at the byte 74 hex ('t') at offset 0"},
      {"e-two.bin",
       "not one frame of 128 words: read as a binary image, 521 bytes after the frame"},
      {"f-empty.asm", "not one frame of 128 words: the file is empty"},
      {"g-fifo", "cannot be read: not a regular file"},
  };
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const PlannedFrame f = plan.Frame(i);
    EXPECT_EQ(f.name, expected[i].first);
    // A planned frame has either its bytes or a problem: bytes are expected exactly where the
    // table gives no message.
    EXPECT_EQ(f.bytes.has_value(), *expected[i].second == 0) << f.name << ": " << f.problem;
    EXPECT_TRUE(f.problem.starts_with(expected[i].second)) << f.name << ": " << f.problem;
  }
  EXPECT_EQ(AsText(*plan.Frame(1).bytes), AsText(impulse));
  const FrameBytes script = *plan.Frame(0).bytes;
  EXPECT_EQ(script[0], 0x33);
  // Sample 0 is bytes 9 to 12, most significant first. The real half is bytes 11 and 12, and 512
  // is 0x0200, so 0x02 comes before 0x00.
  EXPECT_EQ(script[9 + 3], 0x00) << "sample 0: cos 1 = 512 units, sin 0";
  EXPECT_EQ(script[9 + 2], 0x02);
}

TEST(Plan, AFrameScriptIsWhatConvertToBinMakesOfIt) {
  // The frame the campaign sends is the image "Convert to bin" makes, byte
  // for byte, whatever trails the script's digits.
  TempDir dir;
  const std::string script = CosSinScript();
  // Two of the tails need their length given because they hold a NUL: "\t\t12" with length 5 takes
  // in the literal's closing NUL, and "\0" without a length would be an empty string.
  for (const std::string& tail :
       {std::string(), std::string("\x1A"), std::string("\t"), std::string("\r\n\x1A"),
        std::string("\t\t12", 5), std::string("\0", 1)}) {
    const std::string path = dir.Write("s.asm", script + tail);
    ConversionVars vars;
    std::array<std::uint8_t, kTxBufSize> tx_buf{};
    std::int32_t tx_len = 0;
    const ConvertResult converted =
        ConvertToBin(PosixFiles(), path, dir / "s.bin", vars, tx_buf, tx_len);
    // 9 header bytes and 128 words of 4 bytes. Checked first, so that the comparison below is with
    // a complete image.
    ASSERT_EQ(converted.converted, 521);
    const FileFrame frame = ReadFrameFile(path, "s.asm");
    ASSERT_TRUE(frame.bytes) << frame.problem;
    // Compares the frame's own length; what follows it in the larger buffer does not matter.
    EXPECT_TRUE(std::equal(frame.bytes->begin(), frame.bytes->end(), tx_buf.begin()));
  }
}

TEST(SuiteFile, ALineWithANulIsRefusedByItsNumberAndColumn) {
  // The lengths are given because a literal would otherwise end at its first NUL. Columns count
  // from 1: "frames/" takes 7, so the NUL after it is at column 8. The second case shows that a
  // comment line is not exempt.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("impulses\nframes/\0x\n", 19),
       "line 2: holds a NUL byte (at column 8), which no suite's name can hold"},
      {std::string("# a comment \0\nimpulses\n", 24), "line 1: holds a NUL byte (at column 13)"},
      {std::string("\0", 1), "line 1: holds a NUL byte (at column 1)"},
  };
  for (const auto& [text, message] : cases) {
    std::vector<SuiteLine> lines;
    std::string error;
    EXPECT_FALSE(ParseSuiteFile(text, lines, error));
    EXPECT_TRUE(error.starts_with(message)) << error;
  }
}

// Names inside a suite file are looked up from that file's own folder: "frames" and "inner.suite"
// are found in fw although the call gives no folder to start from.
TEST(Plan, ASuiteFileNamesSuitesFoldersAndFilesRelativeToItself) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "fw").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((dir / "fw/frames").c_str(), 0777), 0);
  dir.Write("fw/frames/one.asm", CosSinScript());
  dir.Write("fw/inner.suite", "constant tolerance 8\n");
  dir.Write("fw/nightly.suite",
            "# the firmware's nightly run\nimpulses\nframes tolerance 32\ninner.suite bit-exact\n"
            "random:3:9\n");
  Plan plan;
  std::string error;
  ASSERT_TRUE(AddSuites(dir / "fw/nightly.suite", 50, "", plan, error)) << error;
  // inner.suite is no suite of its own. The one it names, constant, takes its place in the order,
  // between the folder and the random frames.
  ASSERT_EQ(plan.suites().size(), 4u);
  EXPECT_EQ(plan.suites()[0].name, "impulses");
  // The nearest tolerance wins: 50 from the call where no line gives one, 32 from the folder's
  // line, and 8 from the line inside inner.suite.
  EXPECT_EQ(plan.suites()[0].tolerance, 50) << "the command line's tolerance";
  EXPECT_EQ(plan.suites()[1].tolerance, 32);
  EXPECT_EQ(plan.suites()[2].name, "constant");
  EXPECT_EQ(plan.suites()[2].tolerance, 8);
  EXPECT_TRUE(plan.suites()[2].bit_exact) << "handed down by the line naming its suite file";
  EXPECT_FALSE(plan.suites()[3].bit_exact);
  // Frames are numbered through the whole plan: 0 to 64 are the impulses, 65 is one.asm, 66 to 72
  // are constant and 73 to 75 the random ones. Frame 66 is thus the first that inherits
  // bit-exactness.
  EXPECT_TRUE(plan.Frame(66).bit_exact);
  EXPECT_FALSE(plan.Frame(0).bit_exact);
  EXPECT_EQ(plan.size(), 65u + 1 + 7 + 3);
  const PlannedFrame last = plan.Frame(plan.size() - 1);
  // The third frame of random:3:9, with seed 9 and index 2.
  EXPECT_EQ(last.name, "random-9-2");
  EXPECT_EQ(last.suite, 3u);
  EXPECT_EQ(plan.Frame(65).name, "one.asm");
  EXPECT_EQ(plan.Frame(65).tolerance, 32);
}

TEST(Plan, SuitesThatCannotBeReadAreErrorsThatSayWhy) {
  TempDir dir;
  // A suite file that names itself would be read without end; the limit on depth turns this into
  // an error.
  dir.Write("loop.suite", "loop.suite\n");
  // The first line is good, yet the file as a whole is refused, so a mistake further down cannot
  // quietly shorten the run.
  dir.Write("bad.suite", "impulses\nimpulses tolerance -1\n");
  dir.Write("missing.suite", "impulses\nno-such-folder/\n");
  // An empty folder is an error and not a suite of no frames, as a mistyped or unfilled folder
  // would otherwise pass with nothing tested.
  ASSERT_EQ(::mkdir((dir / "empty").c_str(), 0777), 0);
  const std::pair<std::string, std::string> cases[] = {
      {"impulse", "no built-in suite is called impulse"},
      {"random:0:1", "random needs random:N:SEED"},
      {"loop.suite", "more than 8 deep"},
      {"bad.suite", "bad.suite: line 2: the tolerance"},
      {"missing.suite", "No such file or directory"},
      {"nothing.suite", "cannot read the suite file"},
      {"empty", "holds no frame files"},
  };
  for (const auto& [suite_name, message] : cases) {
    // Each case starts with a new plan, so nothing that an earlier failure may have added is
    // carried over.
    Plan plan;
    std::string error;
    EXPECT_FALSE(AddSuites(suite_name, 64, dir.path(), plan, error)) << suite_name;
    EXPECT_NE(error.find(message), std::string::npos) << suite_name << ": " << error;
  }
}

}  // namespace
}  // namespace brunsvoll::campaign
