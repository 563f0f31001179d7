// The vectors for a simulation of the board's RTL, read back as a test bench
// reads them: the files' lines, their values, and vectors.txt's fields.
#include "campaign/vectors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "campaign/frames.h"
#include "check/board_check.h"
#include "fft/twiddle_table.h"
#include "tempdir.h"

namespace brunsvoll::campaign {
namespace {

using testing::Entries;
using testing::Exists;
using testing::ReadFile;
using testing::TempDir;

// A final newline adds no empty line, and empty text gives no lines. Whether the last line had its
// newline is therefore lost here, and HexValues checks that itself.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The values of a file of hex lines, each exactly `digits` digits, as
// $readmemh reads them; an empty list when a line does not fit.
std::vector<std::uint32_t> HexValues(const std::string& text, int digits) {
  std::vector<std::uint32_t> values;
  // The whole line must match, so a space, a carriage return, an upper-case digit or a missing
  // leading zero empties the result. With at most 8 digits, as used here, the value also fits 32
  // bits.
  const std::regex line_form("[0-9a-f]{" + std::to_string(digits) + "}");
  for (const std::string& line : Lines(text)) {
    // One bad line drops the values already read, so the callers' checks on the number of values
    // fail instead of passing on a part of the file.
    if (!std::regex_match(line, line_form)) return {};
    values.push_back(static_cast<std::uint32_t>(std::stoul(line, nullptr, 16)));
  }
  if (!text.empty() && text.back() != '\n') return {};
  return values;
}

// Empty fields are kept, so a line with n tabs always gives n + 1 fields and a column keeps its
// place even when one before it is empty.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

// Suite names are read relative to the temporary folder, so a test can write a suite file or a
// folder of frames there and name it without a path. The output goes to "vectors" under the same
// folder.
ExportOutcome Export(const TempDir& dir, std::vector<std::string> suites,
                     std::optional<std::int32_t> tolerance = std::nullopt) {
  ExportRequest request;
  request.suites = std::move(suites);
  request.base = dir.path();
  request.tolerance = tolerance;
  request.dir = dir / "vectors";
  return ExportVectors(request);
}

TEST(Vectors, EveryFrameIsItsWordsAndTheReferenceAnswerReadBackLineByLine) {
  TempDir dir;
  const ExportOutcome out = Export(dir, {"impulses", "random:3:9"});
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.frames, 68u);
  const std::vector<std::string> index = Lines(ReadFile(dir / "vectors/vectors.txt"));
  // 65 impulses and 3 random frames, after one heading line.
  ASSERT_EQ(index.size(), 69u);
  EXPECT_EQ(index[0], "# stem\tname\tsuite\ttolerance\tmarks");
  for (std::size_t i = 1; i < index.size(); ++i) {
    const auto f = Fields(index[i]);
    ASSERT_EQ(f.size(), 5u) << index[i];
    const std::string name = f[1];
    char stem[64];
    // Row 0 is the heading, so row i describes frame i - 1: row 1 has a stem that starts with
    // 00000-. The names of these two suites go into the stem unchanged.
    std::snprintf(stem, sizeof stem, "%05zu-%s", i - 1, name.c_str());
    EXPECT_EQ(f[0], stem) << "the stem is the index and the name";
    EXPECT_EQ(f[2], i <= 65 ? "impulses" : "random:3:9");
    EXPECT_EQ(f[3], "default");
    EXPECT_EQ(f[4], "-");
    // The words are made again from the name alone, not taken from the export, so a file written
    // under another frame's name shows up as a difference.
    const FrameWords words = *FrameWordsOf(*FrameByName(name));
    const auto in = HexValues(ReadFile(dir / ("vectors/" + f[0] + ".in.hex")), 8);
    ASSERT_EQ(in.size(), 128u) << f[0] << ": 128 lines of 8 hex digits";
    for (std::size_t n = 0; n < 128; ++n) EXPECT_EQ(in[n], words[n]) << f[0] << " word " << n;
    const auto expected = HexValues(ReadFile(dir / ("vectors/" + f[0] + ".expected.hex")), 5);
    ASSERT_EQ(expected.size(), 256u) << f[0] << ": 256 lines of 5 hex digits";
    // Each bin takes two lines, real part first: bin 37 is at values 74 and 75. Five hex digits
    // carry 20 bits and no sign of their own, so FieldValue turns them back into the signed number
    // before the comparison.
    const FixedBins bins = FixedFft(words);
    for (std::size_t k = 0; k < 128; ++k) {
      EXPECT_EQ(board_frame::FieldValue(expected[2 * k]), bins.re[k]) << f[0] << " bin " << k;
      EXPECT_EQ(board_frame::FieldValue(expected[2 * k + 1]), bins.im[k]) << f[0] << " bin " << k;
    }
  }
}

TEST(Vectors, TheTwiddleRomIsTheWorkbenchsTableAtTheScale512) {
  TempDir dir;
  ASSERT_TRUE(Export(dir, {"constant"}).ok);
  const auto rom = HexValues(ReadFile(dir / "vectors/twiddles.hex"), 8);
  const std::vector<IntComplex> table = IntegerTwiddles128();
  ASSERT_EQ(rom.size(), 64u);
  for (std::size_t n = 0; n < 64; ++n) {
    // The low half of a row is the real part and the high half the imaginary part. The casts to 16
    // bits bring back the sign: 0xFE00 is 65024 unsigned and -512 signed.
    EXPECT_EQ(static_cast<std::int16_t>(rom[n] & 0xFFFF), table[n].re) << "COS_CONV of row " << n;
    EXPECT_EQ(static_cast<std::int16_t>(rom[n] >> 16), table[n].im) << "-SIN_CONV of row " << n;
  }
  // These two rows are fixed numbers, so they would catch a mistake that the table and the file
  // share.
  EXPECT_EQ(rom[0], 0x00000200u) << "row 0: (512, 0)";
  EXPECT_EQ(rom[32], 0xFE000000u) << "row 32: (0, -512)";
}

TEST(Vectors, OutOfRangeAndWrappingFramesAreExportedAndMarkedAsTheCheckSeesThem) {
  TempDir dir;
  const ExportOutcome out = Export(dir, {"edges"});
  ASSERT_TRUE(out.ok) << out.error;
  // Without a frame of each kind the loop below would have only "-" to compare.
  EXPECT_GT(out.out_of_range, 0u);
  EXPECT_GT(out.wrapping, 0u);
  const std::vector<std::string> index = Lines(ReadFile(dir / "vectors/vectors.txt"));
  ASSERT_EQ(index.size(), EdgeNames().size() + 1);
  for (std::size_t i = 1; i < index.size(); ++i) {
    const auto f = Fields(index[i]);
    ASSERT_EQ(f.size(), 5u);
    const FrameBytes frame = *FrameByName(f[1]);
    // The check's own reading of the frame, with the reference as the answer.
    const auto answer_words = AnswerWordsFor(FixedFft(*FrameWordsOf(frame)));
    std::vector<std::uint8_t> answer;
    for (const std::uint32_t w : answer_words)
      for (const std::uint8_t b : board_frame::WordBytes(w)) answer.push_back(b);
    const BoardCheck c = CheckBoardAnswer(frame, answer, std::nullopt);
    // The case with both marks has to be tested first, or a frame that is out of range and also
    // wraps would be expected to carry only one of them.
    std::string marks = !c.out_of_range.empty() && c.reference_wrapped ? "out-of-range,wraps"
                        : !c.out_of_range.empty()                      ? "out-of-range"
                        : c.reference_wrapped                          ? "wraps"
                                                                       : "-";
    EXPECT_EQ(f[4], marks) << f[1];
    EXPECT_TRUE(Exists(dir / ("vectors/" + f[0] + ".in.hex"))) << f[1];
    EXPECT_TRUE(Exists(dir / ("vectors/" + f[0] + ".expected.hex"))) << f[1];
  }
}

TEST(Vectors, FileFramesKeepSafeStemsTheirToleranceAndAFileThatIsNoFrameIsListedSkipped) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "mine").c_str(), 0777), 0);
  const FrameBytes frame = *FrameByName("cos-3-1000");
  // The name holds a real tab, the character that separates the columns of vectors.txt.
  dir.Write("mine/a b\tc.bin", std::string(frame.begin(), frame.end()));
  dir.Write("mine/short.bin", std::string(frame.begin(), frame.begin() + 40));
  // The first line sets its own tolerance, 7. The second sets none and so takes the 3 passed to
  // Export.
  dir.Write("night.suite", "mine tolerance 7\nconstant\n");
  const ExportOutcome out = Export(dir, {"night.suite"}, 3);
  // A file that is no frame does not fail the export; it is only reported in the skipped list and
  // in the index.
  ASSERT_TRUE(out.ok) << out.error;
  ASSERT_EQ(out.skipped.size(), 1u);
  EXPECT_EQ(out.skipped[0].name, "short.bin");
  const std::vector<std::string> index = Lines(ReadFile(dir / "vectors/vectors.txt"));
  ASSERT_GE(index.size(), 4u);
  // The stem has "_" for both the space and the tab. The name column keeps the space but writes
  // the tab as a backslash and a t, so the row still splits into five fields.
  EXPECT_EQ(index[1], "00000-a_b_c.bin\ta b\\tc.bin\tmine\t7\t-");
  EXPECT_TRUE(index[2].starts_with("00001-short.bin\tshort.bin\tmine\t7\tskipped: not one frame"))
      << index[2];
  // The skipped file used up number 00001, so the next frame is 00002 and stems stay in step with
  // the rows.
  EXPECT_TRUE(index[3].starts_with("00002-constant-")) << index[3];
  EXPECT_NE(index[3].find("\tconstant\t3\t"), std::string::npos) << "the request's tolerance";
  const auto in = HexValues(ReadFile(dir / "vectors/00000-a_b_c.bin.in.hex"), 8);
  ASSERT_EQ(in.size(), 128u);
  EXPECT_EQ(in[5], (*FrameWordsOf(frame))[5]);
  EXPECT_FALSE(Exists(dir / "vectors/00001-short.bin.in.hex"));
  EXPECT_FALSE(Exists(dir / "vectors/00001-short.bin.expected.hex"));
}

TEST(Vectors, AnExportRemovesOnlyTheVectorsAndOutputsAnEarlierOneLeft) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "vectors").c_str(), 0777), 0);
  // A folder with the name of a simulation output, to show that the name alone does not get an
  // entry removed.
  ASSERT_EQ(::mkdir((dir / "vectors/00007-folder.out.hex").c_str(), 0777), 0);
  // 1234-x.out.hex has four digits where a stem has five, so it does not count as an output and
  // must stay, as must notes.txt.
  for (const char* name : {"00400-old.in.hex", "00400-old.expected.hex", "00400-old.out.hex",
                           "00000-constant-im-1023.out.hex", "notes.txt", "1234-x.out.hex"})
    dir.Write(std::string("vectors/") + name, "kept?\n");
  // A link with the name of a vector file: the link has to go while the file it points to keeps
  // its text.
  ASSERT_EQ(
      ::symlink((dir / "vectors/notes.txt").c_str(), (dir / "vectors/00001-l.in.hex").c_str()), 0);
  const ExportOutcome out = Export(dir, {"constant"});
  ASSERT_TRUE(out.ok) << out.error;
  const auto entries = Entries(dir / "vectors");
  for (const char* gone :
       {"00400-old.in.hex", "00400-old.expected.hex", "00400-old.out.hex", "00001-l.in.hex"})
    EXPECT_EQ(std::count(entries.begin(), entries.end(), gone), 0) << gone;
  EXPECT_FALSE(Exists(dir / "vectors/00000-constant-im-1023.out.hex"))
      << "a stale output of the same frame would be judged as the simulation's";
  EXPECT_EQ(ReadFile(dir / "vectors/notes.txt"), "kept?\n") << "nor through the link";
  EXPECT_EQ(ReadFile(dir / "vectors/1234-x.out.hex"), "kept?\n");
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "00007-folder.out.hex"), 1)
      << "a folder is left alone";
}

TEST(Vectors, WhatCannotBeReadOrWrittenIsAnErrorThatNamesItAndNothingHangs) {
  TempDir dir;
  dir.Write("plain", "x");
  ASSERT_EQ(::mkdir((dir / "fifo").c_str(), 0777), 0);
  // Opening a FIFO for writing normally waits until some reader opens it, and nothing reads these
  // two. An export that simply opened its files would stop here forever.
  ASSERT_EQ(::mkfifo((dir / "fifo/vectors.txt").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir / "fifo-rom").c_str(), 0777), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo-rom/twiddles.hex").c_str(), 0600), 0);
  // The error is a part of the message to look for, not the whole of it.
  struct Case {
    std::vector<std::string> suites;
    std::string folder;
    std::string error;
  } cases[] = {
      {{"nosuch"}, "out", "no built-in suite is called nosuch"},
      {{"missing/"}, "out", "cannot read"},
      {{"constant"}, "plain", "plain is not a folder"},
      {{"constant"}, "plain/sub", "cannot make the folder"},
      {{"constant"}, "fifo", "cannot write " + dir.path() + "/fifo/vectors.txt"},
      {{"constant"}, "fifo-rom", "cannot write " + dir.path() + "/fifo-rom/twiddles.hex"},
  };
  for (const Case& c : cases) {
    ExportRequest request;
    request.suites = c.suites;
    request.base = dir.path();
    request.dir = dir / c.folder;
    const ExportOutcome out = ExportVectors(request);
    EXPECT_FALSE(out.ok) << c.folder;
    EXPECT_NE(out.error.find(c.error), std::string::npos) << out.error;
  }
  // Both cases that use "out" fail on their suite, so the folder's absence shows that suites are
  // read before anything is made.
  EXPECT_FALSE(Exists(dir / "out")) << "a suite that cannot be read makes no folder";
  // Two cases used this file as a folder or as the parent of one, and neither may have changed it.
  EXPECT_EQ(ReadFile(dir / "plain"), "x");
}

}  // namespace
}  // namespace brunsvoll::campaign
