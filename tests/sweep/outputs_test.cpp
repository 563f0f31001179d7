// brunsvoll-sweep --outputs: a simulation's NNNNN-NAME.out.hex judged as a
// board's answers, beside exported vectors. The reference's own outputs
// pass; the outputs of a planted fault fail with the fault named; missing
// and short outputs are NO ANSWER; files that are no vectors or no output
// (FIFOs, devices, huge, not hex) end the run with status 2 and their name,
// without waiting or reading them whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "campaign/frames.h"
#include "core/board_frame.h"
#include "sweep_process.h"
#include "tools/board/fault_play.h"

namespace brunsvoll::testing {
namespace {

// Exports `suites` into dir/v; the stems of vectors.txt's frames.
std::vector<std::string> Export(const TempDir& dir, const std::vector<std::string>& suites) {
  // The stems come back in the order of vectors.txt. The tests index into them, so stems[3] has to
  // belong to the fourth frame line of the summary. The status is checked with EXPECT because
  // gtest's ASSERT needs a function that returns void.
  std::vector<std::string> args{"--export", "v"};
  args.insert(args.end(), suites.begin(), suites.end());
  const auto r = Sweep(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> stems;
  // A line that starts with # is passed over. Of the others the stem is what stands before the
  // first tab; with no tab, find gives npos and the whole line is kept.
  for (const std::string& line : Lines(ReadFile(dir / "v/vectors.txt")))
    if (!line.starts_with("#")) stems.push_back(line.substr(0, line.find('\t')));
  return stems;
}

// The reference's own answer as the simulation's output.
void CopyExpected(const TempDir& dir, const std::string& stem) {
  // A plain copy will do because both files have one format: five hex digits and a line feed for
  // each value.
  dir.Write("v/" + stem + ".out.hex", ReadFile(dir / ("v/" + stem + ".expected.hex")));
}

// The answer's 256 words as an output file: 5 hex digits each.
std::string OutputHex(const std::vector<std::uint8_t>& answer) {
  std::string text;
  char line[16];
  // The bound stops before a word that is not whole, so 1024 bytes give 256 lines and a remainder
  // of one to three bytes is dropped.
  for (std::size_t at = 0; at + 4 <= answer.size(); at += 4) {
    // %05x pads to five digits but does not cut, so it is the mask that has to keep a value within
    // them. Even eight digits, the line feed and the closing null would fit the 16 bytes of the
    // buffer.
    std::snprintf(line, sizeof line, "%05x\n",
                  board_frame::ReadWord(answer, at) & board_frame::kFieldMask);
    text += line;
  }
  return text;
}

// The report read by Python's csv module and python3-junitparser.
std::vector<std::string> ReadReport(const TempDir& dir, const std::string& folder) {
  const auto r = RunProcess({"/usr/bin/python3", READ_REPORT, dir / folder}, "", dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return Lines(r.out);
}

TEST(SweepOutputs, TheReferencesOwnOutputsPassEveryFrameIntoTheWholeReport) {
  TempDir dir;
  const std::vector<std::string> stems = Export(dir, kBuiltInSuites);
  // The count is fixed before the loops below, which would pass without checking anything if the
  // export were empty.
  ASSERT_EQ(stems.size(), 357u);
  for (const std::string& stem : stems) CopyExpected(dir, stem);
  const auto r = Sweep(dir, {"--outputs", "v", "--report", "out"});
  // The 5 frames out of range are counted apart from the failures, so 352 + 5 = 357 still ends
  // with status 0.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("totals: 357 frames, 352 passed, 0 failed, 0 no answer, 5 out of range, 0 "
                       "skipped\n"),
            std::string::npos)
      << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  const std::vector<std::string> lines = FrameLines(ReadFile(dir / "out/summary.txt"));
  ASSERT_EQ(lines.size(), 357u);
  EXPECT_EQ(lines[0].rfind("impulse-0-1  simulation  PASS  ", 0), 0u) << lines[0];
  // The frames out of range are held to this too: not judged, they must still match bit for bit.
  // Their diagnosis may say something else first, which is why an ending of "; fault: none" is
  // accepted beside a plain "none".
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("  bit-exact yes  diagnosis: "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("diagnosis: none") || line.ends_with("; fault: none")) << line;
  }
  EXPECT_TRUE(ReadFile(dir / "out/summary.txt")
                  .starts_with("Brunsvoll campaign: the simulation's outputs in v\n"));
  const std::vector<std::string> csv = Lines(ReadFile(dir / "out/results.csv"));
  // One header row and 357 frames, so csv[1] is the first frame.
  ASSERT_EQ(csv.size(), 358u);
  EXPECT_EQ(csv[1].rfind("impulse-0-1,simulation,PASS,", 0), 0u) << csv[1];
  const std::vector<std::string> read = ReadReport(dir, "out");
  // JUnit has no state for a frame out of range; the 5 appear there as skipped, so that they count
  // neither as failures nor as errors.
  EXPECT_NE(std::find(read.begin(), read.end(), "junit tests 357 failures 0 errors 0 skipped 5"),
            read.end());
  EXPECT_NE(ReadFile(dir / "out/report.html").find("simulation"), std::string::npos);
}

// The outputs of an FFT whose twiddle index is off by one, as the C++
// board's fault plays it: the diagnosis names it through the report.
TEST(SweepOutputs, APlantedFaultFailsTheRunAndTheDiagnosisNamesIt) {
  TempDir dir;
  const std::vector<std::string> stems = Export(dir, {"random:5:2"});
  ASSERT_EQ(stems.size(), 5u);
  const std::size_t fault = *board::FaultByName("twiddle-off-by-one");
  for (std::size_t i = 0; i < stems.size(); ++i) {
    // The first 6 characters of a stem are its five digits and a dash: "00003-constant-255"
    // becomes "constant-255", the name from which the frame is built again.
    const auto frame = campaign::FrameByName(stems[i].substr(6));
    ASSERT_TRUE(frame) << stems[i];
    // The fault is played on the same 128 input words that were exported, read from behind the
    // frame's header at 4 bytes a word; the last one, n = 127, starts 508 bytes after the header.
    std::array<std::uint32_t, 128> words{};
    for (std::size_t n = 0; n < 128; ++n)
      words[n] = board_frame::ReadWord(*frame, board_frame::kHeaderBytes + 4 * n);
    dir.Write("v/" + stems[i] + ".out.hex", OutputHex(board::FaultyAnswer(fault, words)));
  }
  const auto r = Sweep(dir, {"--outputs", "v", "--report", "out"});
  // Status 1 means that the frames were judged and some did not pass; status 2 is kept for a run
  // that could not be made.
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<std::string> lines = FrameLines(ReadFile(dir / "out/summary.txt"));
  ASSERT_EQ(lines.size(), 5u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("  simulation  FAIL  "), std::string::npos) << line;
    EXPECT_NE(line.find("diagnosis: twiddle-off-by-one: "), std::string::npos) << line;
  }
  // The frames that failed are kept as a board's are, and replay alike.
  EXPECT_EQ(Lines(ReadFile(dir / "out/frames/index.txt")).size(), 5u);
  const auto replay = Sweep(dir, {"--replay", "out"});
  EXPECT_EQ(replay.status, 1) << replay.err;
  // Five frame lines and the totals; without --report no line names a report folder.
  EXPECT_EQ(Lines(replay.out).size(), 6u) << replay.out;
}

// A way for one frame to be left without a whole answer. It is given the stem because the frame is
// picked by the test, and the word STEM in the diagnosis is replaced by that stem before the
// comparison.
struct Missing {
  const char* what;
  std::function<void(const TempDir&, const std::string& stem)> make;
  std::string diagnosis;  // of STEM
};

const Missing kMissing[] = {
    {"no output", [](const TempDir&, const std::string&) {}, "no output: STEM.out.hex is missing"},
    {"a link to no file",
     [](const TempDir& d, const std::string& stem) {
       // The link exists but its target does not, so opening it fails as for a missing file, and
       // the diagnosis expected is the same.
       ASSERT_EQ(symlink("nowhere", (d / ("v/" + stem + ".out.hex")).c_str()), 0);
     },
     "no output: STEM.out.hex is missing"},
    {"an empty output",
     [](const TempDir& d, const std::string& stem) { d.Write("v/" + stem + ".out.hex", ""); },
     "the output STEM.out.hex holds 0 of the 256 values of an answer"},
    {"an output cut short",
     [](const TempDir& d, const std::string& stem) {
       // A value takes 6 bytes with its line feed, so 6 * 100 = 600 bytes are exactly 100 whole
       // lines.
       const std::string full = ReadFile(d / ("v/" + stem + ".expected.hex"));
       d.Write("v/" + stem + ".out.hex", full.substr(0, 6 * 100));
     },
     "the output STEM.out.hex holds 100 of the 256 values of an answer"},
    {"an output one value short, its last line without a line feed",
     [](const TempDir& d, const std::string& stem) {
       // 6 * 255 - 1 = 1529 bytes take away the 256th value and the line feed of the 255th. That
       // value still has its five digits and must be counted, so 255 is expected and not 254.
       const std::string full = ReadFile(d / ("v/" + stem + ".expected.hex"));
       d.Write("v/" + stem + ".out.hex", full.substr(0, 6 * 255 - 1));
     },
     "the output STEM.out.hex holds 255 of the 256 values of an answer"},
};

TEST(SweepOutputs, AMissingOrShortOutputIsNoAnswerAndTheOthersAreJudged) {
  for (const Missing& c : kMissing) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::vector<std::string> stems = Export(dir, {"constant"});
    ASSERT_EQ(stems.size(), 7u);
    // The fourth frame is left without an output, so each case starts from nothing and makes only
    // what it needs.
    for (const std::string& stem : stems)
      if (stem != stems[3]) CopyExpected(dir, stem);
    c.make(dir, stems[3]);
    const auto r = Sweep(dir, {"--outputs", "v", "--report", "out"});
    // A missing answer fails the run with status 1 but does not end it: the six other frames are
    // still judged.
    EXPECT_EQ(r.status, 1) << r.err;
    const std::vector<std::string> lines = FrameLines(ReadFile(dir / "out/summary.txt"));
    ASSERT_EQ(lines.size(), 7u);
    // The table is const and shared, so the stem is put into a copy.
    std::string diagnosis = c.diagnosis;
    diagnosis.replace(diagnosis.find("STEM"), 4, stems[3]);
    EXPECT_EQ(lines[3], "constant-255  simulation  NO ANSWER  diagnosis: " + diagnosis);
    EXPECT_NE(r.out.find("totals: 7 frames, 6 passed, 0 failed, 1 no answer"), std::string::npos)
        << r.out;
  }
}

// A vectors file, a frame's words or an output made into something no
// export or simulation writes.
struct Hostile {
  const char* what;
  std::function<void(const TempDir&)> make;
  std::string error;  // after "brunsvoll-sweep: "
};

// This must be the stem that the export gives the frame 255 of the constant suite. If the suite's
// order changes, the cases below would alter files that the run does not read.
const std::string kStem = "00003-constant-255";
const std::string kOutput = "v/" + kStem + ".out.hex";
const std::string kInput = "v/" + kStem + ".in.hex";
const std::string kVectors = "v/vectors.txt";
// Strings like this are built at start-up in the order in which they are defined, so they must
// stay above kHostile, whose error texts are joined from them.
const std::string kCannotOutput = "cannot read the simulation's output " + kOutput + ": ";

// The old file has to go first, since mkfifo, mkdir and symlink all fail on a path that exists.
// The result of unlink is ignored, so the file need not have been there. A failed ASSERT leaves
// only this function, not the test that called it.
void ReplaceOrMake(const TempDir& d, const std::string& file,
                   const std::function<int(const char*)>& make) {
  ::unlink((d / file).c_str());
  ASSERT_EQ(make((d / file).c_str()), 0) << file << ": " << std::strerror(errno);
}

// Gives back the file's text with one line replaced and does not write it. The number counts from
// 1, as the error messages do, and must be that of an existing line: 17 changes lines[16].
std::string WithLine(const TempDir& d, const std::string& file, std::size_t number,
                     const std::string& line) {
  std::vector<std::string> lines = Lines(ReadFile(d / file));
  lines[number - 1] = line;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

const Hostile kHostile[] = {
    {"an output that is a FIFO",
     [](const TempDir& d) {
       // Opening a FIFO to read normally waits until someone opens it to write, and nobody does
       // here. A run that opened it plainly would hang until the time limit of the test.
       ReplaceOrMake(d, kOutput, [](const char* p) { return mkfifo(p, 0600); });
     },
     kCannotOutput + "it is a FIFO, not a regular file"},
    {"an output that links to a zero device",
     [](const TempDir& d) {
       // The test's own zero device: it reads zeros for ever.
       d.MakeDevice("zero", TempDir::Device::kZero);
       // The error names the device and not the link, so the kind is judged after the link is
       // followed. Capturing by reference is fine because ReplaceOrMake calls the function before
       // it returns.
       ReplaceOrMake(d, kOutput, [&](const char* p) { return symlink((d / "zero").c_str(), p); });
     },
     kCannotOutput + "it is a character device, not a regular file"},
    {"an output that is a folder",
     [](const TempDir& d) {
       ReplaceOrMake(d, kOutput, [](const char* p) { return mkdir(p, 0700); });
     },
     kCannotOutput + "it is a folder, not a regular file"},
    {"a sparse output of 4 GiB", [](const TempDir& d) { Resize(d, kOutput, off_t{4} << 30); },
     kCannotOutput + "it holds 4294967296 bytes, more than the 256 values of an answer"},
    {"an output of 257 values",
     [](const TempDir& d) { d.Write(kOutput, ReadFile(d / kOutput) + "00000\n"); },
     kCannotOutput + "it holds more than the 256 values of an answer"},
    {"an output with an unknown value",
     [](const TempDir& d) { d.Write(kOutput, WithLine(d, kOutput, 17, "xxxxx")); },
     kCannotOutput +
         "line 17 is \"xxxxx\", not a value of 1 to 5 hex digits (x and z are the simulation's "
         "unknown values)"},
    {"an output with a value of 6 digits",
     [](const TempDir& d) { d.Write(kOutput, WithLine(d, kOutput, 2, "000001")); },
     kCannotOutput + "line 2 is \"000001\", not a value of 1 to 5 hex digits"},
    {"an output with a blank line",
     [](const TempDir& d) { d.Write(kOutput, WithLine(d, kOutput, 256, "")); },
     kCannotOutput + "line 256 is \"\", not a value of 1 to 5 hex digits"},
    {"an output of binary bytes",
     [](const TempDir& d) { d.Write(kOutput, std::string("\x01\xff\0\x80", 4)); },
     kCannotOutput + "line 1 is \"\\x01\\xff\\x00\\x80\", not a value of 1 to 5 hex digits"},
    {"words that are a FIFO",
     [](const TempDir& d) {
       ReplaceOrMake(d, kInput, [](const char* p) { return mkfifo(p, 0600); });
     },
     "cannot read the frame's words " + kInput + ": it is a FIFO, not a regular file"},
    {"words that are missing", [](const TempDir& d) { ::unlink((d / kInput).c_str()); },
     "cannot read the frame's words " + kInput + ": No such file or directory"},
    {"127 words", [](const TempDir& d) { Resize(d, kInput, 9 * 127); },
     "cannot read the frame's words " + kInput + ": it holds 127 words, not the 128 of a frame"},
    {"vectors that are a FIFO",
     [](const TempDir& d) {
       ReplaceOrMake(d, kVectors, [](const char* p) { return mkfifo(p, 0600); });
     },
     "cannot read " + kVectors + ": it is a FIFO, not a regular file"},
    {"vectors that are missing", [](const TempDir& d) { ::unlink((d / kVectors).c_str()); },
     "cannot read " + kVectors + ": No such file or directory"},
    {"sparse vectors of 4 GiB with no line end",
     [](const TempDir& d) {
       Resize(d, kVectors, 0);
       // The shift is done in off_t because 4 << 30 = 4294967296 does not fit a 32-bit int.
       Resize(d, kVectors, off_t{4} << 30);
     },
     kVectors + ": line 1 is longer than 65536 bytes"},
    {"vectors with a line of three fields",
     [](const TempDir& d) { d.Write(kVectors, WithLine(d, kVectors, 3, "00001-x\tx\tconstant")); },
     kVectors +
         ": line 3 is not a frame's line (stem, name, suite, tolerance and marks apart by tabs)"},
};

// gtest finds this by its name and prints the case's description in place of the raw bytes of the
// struct.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.what; }

class SweepOutputsHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(SweepOutputsHostile, IsAnErrorNamingTheFileWithoutWaitingOrReadingItWhole) {
  TempDir dir;
  // Each frame first gets a correct output, so that the one thing wrong in the folder is what the
  // case then makes. The order matters, as several cases start from the output copied here.
  for (const std::string& stem : Export(dir, {"constant"})) CopyExpected(dir, stem);
  GetParam().make(dir);
  // A run that waits or reads without bound is ended here, with status -1.
  const auto r = Sweep(dir, {"--outputs", "v", "--report", "out"}, 30);
  EXPECT_EQ(r.status, 2) << r.out.substr(0, 2000);
  // The line feed is part of what is sought, so the message must end there: a value such as
  // "000001" must not get the added remark about x and z.
  EXPECT_NE(r.err.find("brunsvoll-sweep: " + GetParam().error + "\n"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Files, SweepOutputsHostile, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& param) {
                           // gtest takes only letters, digits and underscores in these names and
                           // wants them unique, so "127 words" becomes "127_words". Two
                           // descriptions that differ only in punctuation would clash.
                           std::string name;
                           for (const char* c = param.param.what; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST(SweepOutputs, TakesNoPortsNoSuitesAndNoTolerance) {
  TempDir dir;
  // Nothing was exported here and no folder v is made, yet the complaint must be about the
  // options, so they have to be checked whether or not the vectors can be read.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--outputs", "v", "--port", "p"},
                                             {"--outputs", "v", "constant"},
                                             {"--outputs", "v", "--tolerance", "3"},
                                             {"--outputs", "v", "--replay", "r"}}) {
    const auto r = Sweep(dir, args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("brunsvoll-sweep: --outputs takes no ports, no suites, no --replay and no "
                         "--tolerance\n"),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
}  // namespace brunsvoll::testing
