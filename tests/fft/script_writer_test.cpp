/*
 * Tests the text of the test-vector script and the writing of that text to disk. A script is a
 * fixed-size text: a header line and sixteen lines of eight hex words, one word per sample. A
 * value is multiplied by 512, rounded to an integer and cut to its low 16 bits; the imaginary part
 * forms the upper half of a word and the real part the lower. In the 18-bit form the word holds
 * the real part alone, with 32 bits. The direction selects the source, either the float samples or
 * the rounded integers, and the file tests cover replacement, refused names and a short write.
 */
#include "fft/script_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <limits>

#include "fft/generator.h"
#include "tempdir.h"

namespace brunsvoll {
namespace {

using testing::ReadFile;
using testing::TempDir;
using Samples = std::array<float, kFftSize>;
using Integers = OneBasedArray<std::int32_t, kFftSize>;
using enum TransformDirection;

// A fresh workspace holds zeros in all four arrays, so a test sets only the elements it needs.
struct Workspace {
  Samples r{}, i{};
  Integers in_r, in_i;
  std::string Script(ScriptChoice choice) const {
    return TestVectorScript(choice, r, i, in_r, in_i);
  }
};

// The order of the flags matters: sine comes before cosine, and swapping them compiles without
// complaint.
ScriptChoice Choice(TransformDirection source, bool sin_x, bool cos_x, bool eighteen_bit = false) {
  return {source, sin_x, cos_x, eighteen_bit};
}

// Data line `n` (1..16) of a script, without its CR LF.
std::string DataLine(const std::string& script, int n) {
  // Each round moves past one CR LF, so n = 1 skips the header. The script must contain line n,
  // because a failed search plus 2 wraps around to 1.
  std::size_t at = 0;
  for (int line = 0; line < n; ++line) at = script.find("\r\n", at) + 2;
  return script.substr(at, script.find("\r\n", at) - at);
}

// Every word of every data line is eight hex digits, eight words a line.
void ExpectWellFormed(const std::string& script) {
  // The size is 22 for the header plus 16 * 73, as a line has 8 * 8 digits, 7 blanks and CR LF. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_EQ(script.size(), 1190u);
  EXPECT_EQ(script.substr(0, 22), "33 00008000 00000080\r\n");
  for (int n = 1; n <= 16; ++n) {
    const std::string line = DataLine(script, n);
    ASSERT_EQ(line.size(), 71u) << n;
    for (int w = 0; w < 8; ++w) {
      for (int d = 0; d < 8; ++d) {
        // A word and its blank take 9 characters, so word w starts at 9 * w.
        const char c = line[static_cast<std::size_t>(w * 9 + d)];
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << line;
      }
      if (w < 7) {
        EXPECT_EQ(line[static_cast<std::size_t>(w * 9 + 8)], ' ') << line;
      }
    }
  }
  EXPECT_EQ(script.substr(1188), "\r\n");
}

TEST(ScriptWriter, AllZeroArraysGiveEightZerosPerWordWhateverTheBoxes) {
  std::string expected = "33 00008000 00000080\r\n";
  for (int n = 0; n < 16; ++n)
    expected += "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000\r\n";
  ASSERT_EQ(expected.size(), 1190u);
  const Workspace zero;
  // The four low bits of the counter run through the 16 combinations of source, sin X, cos X and
  // the 18-bit form.
  for (int bits = 0; bits < 16; ++bits) {
    const ScriptChoice c = Choice(bits & 1 ? kIfft : kFft, bits & 2, bits & 4, bits & 8);
    EXPECT_EQ(zero.Script(c), expected) << bits;
  }
}

TEST(ScriptWriter, CosXAndSinXTestSignal) {
  Workspace ws;
  HarmonicChoice cos_sin;
  cos_sin.cosine[1] = cos_sin.sine[1] = true;
  SynthesizeTestSignal(cos_sin, 1, ws.r, ws.i);

  const std::string both = ws.Script(Choice(kFft, true, true));
  ExpectWellFormed(both);
  // The second word is sample 1: 512 * sin(2 pi / 128) is 25.1, giving 0019, and 512 * cos(2 pi /
  // 128) is 511.4, giving 01FF.
  EXPECT_EQ(DataLine(both, 1),
            "00000200 001901FF 003201FE 004B01FA 006401F6 007C01F1 009501EA 00AC01E2");
  // Sample 64: sin of a half period rounds to 0, -1 * 512 gives FE00.
  EXPECT_EQ(DataLine(both, 9).substr(0, 17), "0000FE00 FFE7FE01");

  // A part that is switched off leaves 0000 in its half, so the other half keeps its place in the
  // word.
  EXPECT_EQ(DataLine(ws.Script(Choice(kFft, false, true)), 1),
            "00000200 000001FF 000001FE 000001FA 000001F6 000001F1 000001EA 000001E2");
  const std::string cos_off = ws.Script(Choice(kFft, true, false));
  EXPECT_EQ(DataLine(cos_off, 1).substr(0, 26), "00000000 00190000 00320000");

  const std::string wide = ws.Script(Choice(kFft, true, true, true));
  ExpectWellFormed(wide);
  EXPECT_EQ(DataLine(wide, 1).substr(0, 26), "00000200 000001FF 000001FE");
  // Negative values are sign-extended over the whole word here: -512 is FFFFFE00, where the packed
  // form has FE00.
  EXPECT_EQ(DataLine(wide, 9).substr(0, 17), "FFFFFE00 FFFFFE01");
  EXPECT_EQ(ws.Script(Choice(kFft, false, false, true)), wide) << "sin X and cos X play no part";
}

TEST(ScriptWriter, ScalingRoundsTiesToEven) {
  const struct {
    const char* name;
    float units;  // the value in units of 2^-9
    std::int32_t scaled;
    const char* half;
  } cases[] = {
      {"half a unit ties to 0", 0.5f, 0, "0000"},
      {"1.5 units tie to 2", 1.5f, 2, "0002"},
      {"-2.5 units tie to -2", -2.5f, -2, "FFFE"},
      {"2.5 units tie to 2", 2.5f, 2, "0002"},
      {"minus half a unit ties to 0", -0.5f, 0, "0000"},
      {"511.5 units tie to 512", 511.5f, 512, "0200"},
      {"minus one unit", -1.0f, -1, "FFFF"},
  };
  for (const auto& c : cases) {
    // Dividing by 512 changes only the exponent, so the product in the code under test is exactly
    // the tie again.
    const float value = c.units / 512;
    EXPECT_EQ(detail::ScaledSample(value), c.scaled) << c.name << ": " << c.units;
    Workspace ws;
    // One value goes through both halves: r[0] is the lower half of word 0, at character 4, and
    // i[1] is the upper half of word 1, at character 9.
    ws.r[0] = ws.i[1] = value;
    const std::string line = DataLine(ws.Script(Choice(kFft, true, true)), 1);
    EXPECT_EQ(line.substr(4, 4), c.half) << c.name << ": " << c.units;
    EXPECT_EQ(line.substr(9, 4), c.half) << c.name << ": " << c.units;
  }
}

// A half is exactly four digits, the low 16 bits: what a 16-bit field holds
// keeps its text, F000..FFFF keeps its four digits, and values beyond a
// 16-bit field (65536, or below -268435456) no longer lengthen the word.
TEST(ScriptWriter, HalfTexts) {
  const struct {
    const char* name;
    std::int32_t v;
    const char* half;
  } cases[] = {
      {"zero", 0, "0000"},
      {"one", 1, "0001"},
      {"one at the scale 512", 512, "0200"},
      {"the largest signed 16-bit value", 32767, "7FFF"},
      {"just past the signed 16-bit range", 32768, "8000"},
      {"the last value below F000", 61439, "EFFF"},
      {"F000 keeps its four digits", 61440, "F000"},
      {"FFFF keeps its four digits", 65535, "FFFF"},
      {"65536 is past a 16-bit field", 65536, "0000"},
      {"65537 keeps its low 16 bits", 65537, "0001"},
      {"five digits keep the last four", 0x12345, "2345"},
      {"F0000 keeps its low 16 bits", 0xF0000, "0000"},
      {"minus one", -1, "FFFF"},
      {"minus one at the scale 512", -512, "FE00"},
      {"the smallest signed 16-bit value", -32768, "8000"},
      {"-65536 keeps its low 16 bits", -65536, "0000"},
      {"-65537 keeps its low 16 bits", -65537, "FFFF"},
      {"-2^28 keeps its low 16 bits", -268435456, "0000"},
      {"just below -2^28", -268435457, "FFFF"},
      {"the largest 32-bit value", std::numeric_limits<std::int32_t>::max(), "FFFF"},
      {"the smallest 32-bit value", std::numeric_limits<std::int32_t>::min(), "0000"},
  };
  // The bits are those of the two's complement form: -65537 is FFFEFFFF, so FFFF remains.
  for (const auto& c : cases) EXPECT_EQ(detail::HalfText(c.v), c.half) << c.name << ": " << c.v;
}

TEST(ScriptWriter, IfftSourceReadsTheRoundedIntegers) {
  Workspace ws;
  ws.in_r[1] = 64;  // 64 * 512 = 32768
  ws.in_i[1] = -1;
  ws.in_r[2] = 128;  // 65536: the half 0000 in an eight-digit word
  ws.in_i[2] = 6;
  // 127 * 512 is 65024, or FE00, and 13 * 512 is 6656, or 1A00. The third word is therefore
  // 1A00FE00, although both values are positive.
  ws.in_r[3] = 127;
  ws.in_i[3] = 13;
  // Element 9 is the first word of the second data line.
  ws.in_r[9] = std::numeric_limits<std::int32_t>::min();
  ws.in_i[9] = std::numeric_limits<std::int32_t>::max();
  ws.in_r[128] = -1;
  const std::string script = ws.Script(Choice(kIfft, true, true));
  ExpectWellFormed(script);
  EXPECT_EQ(DataLine(script, 1).substr(0, 26), "FE008000 0C000000 1A00FE00");
  // 2^31 - 1 becomes 2^31 in single precision; times 512 that is 2^40.
  EXPECT_EQ(DataLine(script, 2).substr(0, 8), "00000000");
  // The last word starts at character 7 * 9 = 63 and shows that element 128, not 127, ends the
  // script.
  EXPECT_EQ(DataLine(script, 16).substr(63), "0000FE00");

  const std::string wide = ws.Script(Choice(kIfft, true, true, true));
  ExpectWellFormed(wide);
  // With 32 bits per word, 128 * 512 = 65536 keeps the digit that the packed form drops.
  EXPECT_EQ(DataLine(wide, 1).substr(0, 26), "00008000 00010000 0000FE00");
  EXPECT_EQ(DataLine(wide, 16).substr(63), "FFFFFE00");
  // The fft arrays play no part under "IFFT".
  ws.r.fill(1);
  EXPECT_EQ(ws.Script(Choice(kIfft, true, true)), script);
}

TEST(ScriptWriter, WritesTheFileAnew) {
  TempDir dir;
  const std::string path = dir / kScriptFileName;
  // The old file is longer than the 1190 bytes of a script, so writing over it without truncation
  // would leave a tail of x.
  dir.Write(kScriptFileName, std::string(5000, 'x'));
  const std::string content = Workspace().Script(Choice(kFft, true, true));
  EXPECT_EQ(WriteScript(PosixFiles(), path, content).value, ScriptOutcome::kGenerated);
  EXPECT_EQ(ReadFile(path), content);
  EXPECT_EQ(WriteScript(PosixFiles(), path, "second run\r\n").value, ScriptOutcome::kGenerated);
  EXPECT_EQ(ReadFile(path), "second run\r\n");
}

TEST(ScriptWriter, NamesThatCannotBeCreated) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0777), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
  // The three names stand for a directory, a pipe and a path whose parent folder does not exist;
  // the pipe must be refused instead of blocking the test until a reader opens it.
  for (const std::string name : {"folder", "fifo", "no folder/x.asm"})
    EXPECT_EQ(WriteScript(PosixFiles(), dir / name, "x").value, ScriptOutcome::kCreateFailed)
        << name;
  // A file that another opener holds is not created over.
  const std::string held = dir.Write("held.asm", "keep");
  // The reader stays in scope until the end of the test, so the file is still open when
  // WriteScript tries to create it.
  const auto reader = PosixFiles().OpenRead(held);
  ASSERT_TRUE(reader);
  EXPECT_EQ(WriteScript(PosixFiles(), held, "x").value, ScriptOutcome::kCreateFailed);
  EXPECT_EQ(ReadFile(held), "keep");
}

// A file-size limit makes the write short: that is reported, and the file is
// closed all the same (a second creation, which needs the lock, succeeds).
TEST(ScriptWriter, AShortWriteIsReportedAndTheFileClosed) {
  TempDir dir;
  const std::string path = dir / kScriptFileName;
  const std::string content = Workspace().Script(Choice(kFft, true, true));
  // The limit is set in a child process, so it does not affect the tests that run afterwards in
  // this one.
  const pid_t pid = fork();
  if (pid == 0) {
    // By default this signal ends the process. When it is ignored, the write comes back short or
    // with an error, which WriteScript can report.
    signal(SIGXFSZ, SIG_IGN);
    // 1000 bytes is less than the 1190 of the script, so the text cannot be written in full.
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    if (WriteScript(PosixFiles(), path, content).value != ScriptOutcome::kWriteFailed) _exit(1);
    // The exit code tells the failures apart: 1 for a wrong outcome, 2 for a file that could not
    // be created again. _exit skips the exit handlers and stream flushing that the child inherited
    // from the test program.
    _exit(PosixFiles().CreateAnew(path) ? 0 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit code, so this is checked before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace brunsvoll
