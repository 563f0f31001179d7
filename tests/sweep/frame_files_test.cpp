// Frame files through brunsvoll-sweep against brunsvoll-board processes: a
// file is a script exactly when "Convert to bin" makes one frame of it, else
// a binary image of one frame, else it is not sent and its line names the
// byte where its reading ends; and a frame that is not sent fails the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "board_process.h"
#include "campaign/frames.h"
#include "fft/script_writer.h"
#include "sweep_process.h"

namespace brunsvoll::testing {
namespace {

// The script "Generate sinX/cosX combination" writes for "cos X" and "sin X"
// (1190 bytes, lines ended by CR LF): 521 bytes once converted.
std::string GeneratedScript() {
  std::array<float, kFftSize> re{}, im{};
  for (std::size_t n = 0; n < kFftSize; ++n) {
    const long double angle = 2.0L * std::numbers::pi_v<long double> * n / kFftSize;
    re[n] = static_cast<float>(std::cos(angle));
    im[n] = static_cast<float>(std::sin(angle));
  }
  ScriptChoice choice;
  choice.imaginary_half = choice.real_half = true;
  return TestVectorScript(choice, re, im, {}, {});
}

std::string Binary(const char* name) {
  const auto frame = campaign::FrameByName(name);
  return std::string(frame->begin(), frame->end());
}

// The summary line of the file `name`, from its start to the diagnosis (for
// a frame sent) or whole (for one skipped).
std::string LineOf(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines)
    if (line.starts_with(name + "  ")) return line;
  return "(no line for " + name + ")";
}

TEST(SweepFrameFiles, AFileIsAScriptExactlyWhenConvertToBinMakesOneFrameOfIt) {
  const std::string script = GeneratedScript();
  ASSERT_EQ(script.size(), 1190u);
  std::string with_letter = script;
  with_letter[100] = 'G';
  const struct {
    const char* name;
    std::string bytes;
    std::string skipped;  // "": sent; else the diagnosis of its SKIPPED line
  } cases[] = {
      // "Convert to bin" keeps every byte but line feed, carriage return and
      // space, and its image ends before the first pair that is not two hex
      // digits: a byte after the frame's 1042 digits ends it at 521 bytes.
      {"ctrl-z.asm", script + "\x1A", ""},
      {"tab.asm", script + "\t", ""},
      {"two-tabs.asm", script + "\t\t", ""},
      {"ctrl-z-then-digits.asm",
       script + "\x1A"
                "0123",
       ""},
      {"no-line-end-ctrl-z.asm", script.substr(0, script.size() - 2) + "\x1A", ""},
      {"plain.asm", script, ""},
      {"binary.bin", Binary("cos-1-1000"), ""},
      // Neither: where the reading ends, by the byte and its offset.
      {"bom.asm", "\xEF\xBB\xBF" + script,
       "not one frame of 128 words: read as a script (as \"Convert to bin\" reads it) it "
       "converts to 0 bytes, ending at the byte EF hex at offset 0, the first of a UTF-8 "
       "byte-order mark (EF BB BF), which \"Convert to bin\" keeps as a byte"},
      {"letter.asm", with_letter,
       "not one frame of 128 words: read as a script (as \"Convert to bin\" reads it) it "
       "converts to 43 bytes, ending at the byte 47 hex ('G') at offset 100; the frame holds 8 "
       "words and 2 bytes; 128 needed"},
      {"half.asm", script.substr(0, 595),
       "not one frame of 128 words: read as a script (as \"Convert to bin\" reads it) it "
       "converts to 261 bytes, ending at the end of the file; the frame holds 63 words; 128 "
       "needed"},
      {"odd.asm", script.substr(0, 27),
       "not one frame of 128 words: read as a script (as \"Convert to bin\" reads it) it "
       "converts to 11 bytes, ending at the end of the file with an odd digit dropped; the "
       "frame holds 0 words and 2 bytes; 128 needed"},
      {"words.txt", "hello, board",
       "not one frame of 128 words: read as a script (as \"Convert to bin\" reads it) it "
       "converts to 0 bytes, ending at the byte 68 hex ('h') at offset 0"},
      {"twice.asm", script + script,
       "not one frame of 128 words: read as a script (as \"Convert to bin\" reads it) it "
       "converts to 1042 bytes, ending at the end of the file; 521 bytes after the frame; one "
       "frame of 521 bytes needed"},
      {"binary-ctrl-z.bin", Binary("cos-1-1000") + "\x1A",
       "not one frame of 128 words: read as a binary image, 1 byte after the frame; one frame "
       "of 521 bytes needed"},
      {"binary-short.bin", Binary("cos-1-1000").substr(0, 100),
       "not one frame of 128 words: read as a binary image, the frame holds 22 words and 3 "
       "bytes; 128 needed"},
  };
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
  int sent = 0;
  for (const auto& c : cases) {
    dir.Write("frames/" + std::string(c.name), c.bytes);
    sent += c.skipped.empty();
  }
  const auto r = Sweep(dir, {"--port", board.Port(), "frames", "--report", "out"});
  EXPECT_EQ(r.status, 1) << "files that are no frame fail the run\n" << r.err;
  const auto lines = FrameLines(ReadFile(dir / "out/summary.txt"));
  for (const auto& c : cases) {
    const std::string line = LineOf(lines, c.name);
    if (c.skipped.empty())
      EXPECT_TRUE(line.starts_with(std::string(c.name) + "  " + board.Port() + "  PASS  ")) << line;
    else
      EXPECT_EQ(line, std::string(c.name) + "  -  SKIPPED  diagnosis: " + c.skipped);
  }
  EXPECT_EQ(Transformed(board_dir), sent);
}

// A folder set up in `dir`/frames, and how many files it holds.
struct UnsentCase {
  const char* what;
  std::function<void(const TempDir&)> make;
  std::size_t files;
};

void UnreadableFiles(const TempDir& dir) {
  ASSERT_EQ(::symlink("nowhere", (dir / "frames/gone.asm").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "frames/pipe.asm").c_str(), 0600), 0);
  dir.Write("frames/empty.asm", "");
  dir.Write("frames/huge.asm", std::string((1 << 20) + 1, '0'));
}

void EmptyFiles(const TempDir& dir) {
  for (int i = 0; i < 100000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frames/%06d.asm", i);
    dir.Write(name, "");
  }
}

TEST(SweepFrameFiles, ARunThatSendsNoFrameFailsAndSaysNoFrameWasSent) {
  const UnsentCase cases[] = {
      {"unreadable frame files", UnreadableFiles, 4},
      {"100 000 empty files", EmptyFiles, 100000},
  };
  for (const UnsentCase& c : cases) {
    TempDir dir, board_dir;
    // A board that fails every frame it is sent.
    BoardProcess board(board_dir, {"--no-link", "--fast", "--flip-bit", "37:im:12"});
    ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
    c.make(dir);
    const auto r = Sweep(dir, {"--port", board.Port(), "frames", "--report", "out"}, 250);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err.substr(0, 300);
    const std::string n = std::to_string(c.files);
    const std::string summary = ReadFile(dir / "out/summary.txt");
    EXPECT_EQ(Totals(summary), "totals: " + n +
                                   " frames, 0 passed, 0 failed, 0 no answer, 0 out "
                                   "of range, " +
                                   n + " skipped")
        << c.what;
    EXPECT_NE(summary.find("\nno frame was sent\n"), std::string::npos) << c.what;
    EXPECT_NE(r.out.find("\nno frame was sent\n"), std::string::npos)
        << c.what << "\n"
        << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 300));
    EXPECT_EQ(Transformed(board_dir), 0) << c.what;
    // Every frame not sent is an error for a CI server.
    const auto junit = JunitCounts(JUNIT_COUNTS, dir / "out/junit.xml");
    EXPECT_NE(junit.out.find("\ncases " + n + " failures 0 errors " + n + " skipped 0\n"),
              std::string::npos)
        << c.what << "\n"
        << junit.out.substr(0, 300) << junit.err;
    EXPECT_NE(junit.out.find("\ntests " + n + " failures 0 errors " + n + " skipped 0\n"),
              std::string::npos)
        << c.what;
  }
}

TEST(SweepFrameFiles, TheUnreadableFilesAreNamedWithTheirReasonsAndNoFIFOIsWaitedOn) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
  UnreadableFiles(dir);
  const auto r = Sweep(dir, {"--port", board.Port(), "frames", "--report", "out"}, 30);
  ASSERT_NE(r.status, -1) << "the run ended";
  EXPECT_EQ(FrameLines(ReadFile(dir / "out/summary.txt")),
            (std::vector<std::string>{
                "empty.asm  -  SKIPPED  diagnosis: not one frame of 128 words: the file is empty",
                "gone.asm  -  SKIPPED  diagnosis: cannot be read: No such file or directory",
                "huge.asm  -  SKIPPED  diagnosis: cannot be read: larger than 1 MiB",
                "pipe.asm  -  SKIPPED  diagnosis: cannot be read: not a regular file"}));
}

}  // namespace
}  // namespace brunsvoll::testing
