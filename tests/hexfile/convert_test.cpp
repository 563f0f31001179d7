/*
 * Checks the conversion of hex-digit scripts into binary images, through ConvertToBin on real
 * files in a temporary folder and through ScriptImageOf and PairHexDigits on text in memory. The
 * fixture owns the variables, buffer and length that a conversion writes to, and Convert hands
 * them on, so several conversions in one test share that state and a loop that inspects the buffer
 * refills it first. Tables pair a script with the image expected of it. Further tests cover names
 * that cannot be opened or created and scripts longer than the buffer, and two cases run in a
 * child process under another user or a file size limit.
 */
#include "hexfile/convert.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tempdir.h"

namespace brunsvoll {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempDir;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// One conversion with its own workspace pieces, tx_buf prefilled with 0xEE
// and tx_len 77 so that untouched contents show.
class Conversion : public ::testing::Test {
 protected:
  // The initializer has already zeroed tx_buf when this body runs. Zeros would not do as a marker,
  // because a script's "00" converts to the same byte.
  Conversion() { tx_buf.fill(0xEE); }

  ConvertResult Convert(const std::string& script, const std::string& binary) {
    return ConvertToBin(files(), script, binary, vars, tx_buf, tx_len);
  }
  std::string Image(std::size_t n) const {
    return std::string(reinterpret_cast<const char*>(tx_buf.data()), n);
  }
  // Convert asks for the file layer on each call, so a derived fixture can override this and run
  // the same conversions over another one.
  virtual FileLayer& files() { return PosixFiles(); }

  TempDir dir;
  ConversionVars vars;
  std::array<std::uint8_t, kTxBufSize> tx_buf{};
  std::int32_t tx_len = 77;
};

TEST_F(Conversion, ScriptsBecomeImages) {
  const struct {
    const char* name;
    // A std::string and not a C string, because one script holds a NUL and is built with an
    // explicit length of 5.
    std::string script;
    std::string image;
  } cases[] = {
      {"pairs run across separators", "12 34\n56", Bytes({0x12, 0x34, 0x56})},
      {"either case", "abC9", Bytes({0xAB, 0xC9})},
      {"odd last digit dropped", "123", Bytes({0x12})},
      {"a tab is kept and ends the image", "12\t34", Bytes({0x12})},
      {"a space splits nothing", "1 2", Bytes({0x12})},
      {"the generated script's header", "33 00008000 00000080\r\n",
       Bytes({0x33, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x80})},
      {"CR-only line ends", "12\r34\r56\r", Bytes({0x12, 0x34, 0x56})},
      {"NUL is a character, not a separator",
       std::string("12\0"
                   "34",
                   5),
       Bytes({0x12})},
      {"binary junk stops quietly", std::string("\xff\xfe\x01\x02", 4), ""},
      {"non-hex in the middle", "1234ZZ5678", Bytes({0x12, 0x34})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One fixture serves the whole loop. Without the refill, the two-byte image of "abC9" would be
    // followed by the 0x56 left from the case before it, and the check one past the image would
    // fail.
    tx_buf.fill(0xEE);
    const auto result = Convert(dir.Write("s.asm", c.script), dir / "s.bin");
    // This holds for the binary junk too: its characters are kept, so the outcome is kConverted
    // although no pair is hex and the image is empty.
    EXPECT_EQ(result.outcome, ConvertOutcome::kConverted);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(vars.conv_len, static_cast<int>(c.image.size()));
    // tx_len counts only converted bytes, never stale ones behind them.
    EXPECT_EQ(tx_len, vars.conv_len);
    EXPECT_EQ(Image(c.image.size()), c.image);
    EXPECT_EQ(tx_buf[c.image.size()], 0xEE) << "positions beyond the image keep their contents";
    EXPECT_EQ(ReadFile(dir / "s.bin"), c.image);
    EXPECT_FALSE(vars.asm_file);
    EXPECT_FALSE(vars.bin_file);
  }
}

TEST_F(Conversion, ScriptImageOfReadsAsConvertToBinAndSaysWhereTheImageEnded) {
  const struct {
    const char* name;
    std::string script;
    // The longest script has 2 * kTxBufSize + 2 digits, one pair more than fits, so exactly
    // kTxBufSize bytes come out and the end is kFull.
    std::size_t bytes;
    ScriptEnd end;
    std::uint8_t byte;  // for kNonHexByte
    // The position of the offending byte itself, counted in the script with its separators. "12
    // 3\t4" gives 4, where the tab stands, and not 3, where its pair began; the Ctrl-Z behind "12
    // 34\r\n" gives 7.
    std::size_t offset;
  } cases[] = {
      {"every digit paired", "12 34\n56", 3, ScriptEnd::kEndOfFile, 0, 0},
      {"an odd last digit", "123", 1, ScriptEnd::kOddDigit, 0, 0},
      {"a tab ends the image", "12\t34", 1, ScriptEnd::kNonHexByte, 0x09, 2},
      {"the second of a pair", "12 3\t4", 1, ScriptEnd::kNonHexByte, 0x09, 4},
      {"a lone last byte (Ctrl-Z)", "1234\x1A", 2, ScriptEnd::kNonHexByte, 0x1A, 4},
      {"a Ctrl-Z after the line end", "12 34\r\n\x1A", 2, ScriptEnd::kNonHexByte, 0x1A, 7},
      // A byte-order mark is three bytes like any other: nothing is skipped.
      {"a UTF-8 byte-order mark",
       "\xEF\xBB\xBF"
       "1234",
       0, ScriptEnd::kNonHexByte, 0xEF, 0},
      {"a letter", "ZZ", 0, ScriptEnd::kNonHexByte, 'Z', 0},
      {"more digits than the buffer", std::string(2 * kTxBufSize + 2, '0'), kTxBufSize,
       ScriptEnd::kFull, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::uint8_t, kTxBufSize> image{};
    const ScriptImage got = ScriptImageOf(c.script, image);
    EXPECT_EQ(got.bytes, c.bytes);
    EXPECT_EQ(got.end, c.end);
    EXPECT_EQ(got.byte, c.byte);
    EXPECT_EQ(got.offset, c.offset);
    // "Convert to bin" makes the same image of the same file.
    tx_buf.fill(0xEE);
    const auto result = Convert(dir.Write("s.asm", c.script), dir / "s.bin");
    EXPECT_EQ(result.outcome, ConvertOutcome::kConverted);
    EXPECT_EQ(static_cast<std::size_t>(vars.conv_len), got.bytes);
    // Only the first got.bytes are compared, since the two buffers were filled differently
    // beforehand.
    EXPECT_EQ(Image(got.bytes), std::string(image.begin(), image.begin() + got.bytes));
  }
  // The literal is split because a hex escape swallows every hex digit that follows it: "\xBF33"
  // would be read as one escape too large for a char.
  EXPECT_TRUE(
      StartsWithByteOrderMark("\xEF\xBB\xBF"
                              "33"));
  EXPECT_FALSE(StartsWithByteOrderMark("\xEF\xBB"));
}

TEST_F(Conversion, HexCountCountsKeptCharacters) {
  // The count does not stop where the image does: the tab spoils the third pair after 0x12 and
  // 0x34, yet it and the 6 behind it are counted.
  Convert(dir.Write("s.asm", "12 34\r\n5\t6"), dir / "s.bin");
  EXPECT_EQ(vars.hex_count, 7);  // 1 2 3 4 5 tab 6
}

TEST_F(Conversion, NothingKeptLeavesTheImageAndAnEmptyFile) {
  for (const char* script : {"", "  \r\n \n"}) {
    // The old content shows that the binary file is emptied even when no character is kept,
    // whereas tx_len and tx_buf stay as they were.
    const std::string bin = dir.Write("s.bin", "older");
    const auto result = Convert(dir.Write("s.asm", script), bin);
    EXPECT_EQ(result.outcome, ConvertOutcome::kNothingKept);
    EXPECT_EQ(tx_len, 77);
    EXPECT_EQ(tx_buf[0], 0xEE);
    EXPECT_EQ(ReadFile(bin), "");
  }
}

TEST_F(Conversion, MissingScriptTouchesNoBinaryFile) {
  // The script must be found before the binary file is created. The other order would already have
  // emptied keep.bin when the script turns out to be missing.
  const std::string bin = dir.Write("keep.bin", "keep me");
  EXPECT_EQ(Convert(dir / "missing.asm", bin).outcome, ConvertOutcome::kNoScript);
  EXPECT_EQ(ReadFile(bin), "keep me");
  ASSERT_EQ(mkdir((dir / "folder.asm").c_str(), 0700), 0);
  EXPECT_EQ(Convert(dir / "folder.asm", dir / "new.bin").outcome, ConvertOutcome::kNoScript);
  EXPECT_FALSE(Exists(dir / "new.bin"));
  EXPECT_EQ(tx_len, 77);
}

TEST_F(Conversion, ScriptsThatAreNotRegularFilesFailToOpenWithoutBlocking) {
  // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
  // would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "fifo.asm").c_str(), 0600), 0);
  for (const std::string& script : {dir / "fifo.asm", dir.MakeDevice("zero.asm", TempDir::Device::kZero)}) {
    EXPECT_EQ(Convert(script, dir / "x.bin").outcome, ConvertOutcome::kOpenFailed) << script;
    EXPECT_FALSE(Exists(dir / "x.bin"));
  }
}

TEST_F(Conversion, BinaryNamesThatCannotBeCreatedLeaveTheScriptFree) {
  const std::string script = dir.Write("s.asm", "1234");
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
  for (const std::string& bin :
       {dir / "no such folder/s.bin", dir / "folder", dir / "fifo.bin",
        dir.MakeDevice("null.bin", TempDir::Device::kNull)}) {
    EXPECT_EQ(Convert(script, bin).outcome, ConvertOutcome::kCreateFailed) << bin;
    EXPECT_EQ(tx_len, 77);
  }
  // The script was closed again: a second attempt opens it at once.
  EXPECT_EQ(Convert(script, dir / "s.bin").outcome, ConvertOutcome::kConverted);
}

TEST_F(Conversion, TheScriptItselfAsBinaryFileKeepsEveryByte) {
  const std::string script = dir.Write("s.asm", "12 34 56");
  // A symbolic link and a hard link reach the same file under other names, so comparing names is
  // not enough to notice it. Creating the binary file would empty the script.
  ASSERT_EQ(symlink(script.c_str(), (dir / "sym.bin").c_str()), 0);
  ASSERT_EQ(link(script.c_str(), (dir / "hard.bin").c_str()), 0);
  for (const std::string& bin : {script, dir / "sym.bin", dir / "hard.bin"}) {
    EXPECT_EQ(Convert(script, bin).outcome, ConvertOutcome::kCreateFailed) << bin;
    EXPECT_EQ(ReadFile(script), "12 34 56");
  }
}

TEST_F(Conversion, LongScriptsStopAtTheImageSize) {
  std::string digits;
  for (int i = 0; i < 20000; ++i) digits += "0123456789ABCDEF"[i % 16];
  const auto result = Convert(dir.Write("long.asm", digits), dir / "long.bin");
  EXPECT_EQ(result.outcome, ConvertOutcome::kConverted);
  EXPECT_EQ(vars.hex_count, 20000);
  EXPECT_EQ(vars.conv_len, kTxBufSize);
  EXPECT_EQ(tx_len, kTxBufSize);
  // The digits repeat every 16 and so the bytes every 8, from 0x01 to 0xEF. The last byte is 0xEF
  // because the buffer size is a multiple of 8.
  EXPECT_EQ(tx_buf[kTxBufSize - 1], 0xEF);
  EXPECT_EQ(ReadFile(dir / "long.bin").size(), static_cast<std::size_t>(kTxBufSize));
}

TEST_F(Conversion, SeveralMegabytesAreReadToTheEnd) {
  std::string script;
  while (script.size() < 5'000'000) script += "0123456789ABCDEF 0123456789abcdef\r\n";
  const auto result = Convert(dir.Write("big.asm", script), dir / "big.bin");
  EXPECT_EQ(result.outcome, ConvertOutcome::kConverted);
  // A line has 35 characters: 16 digits, a space, 16 digits, CR and LF, of which 32 are kept. The
  // script is made of whole lines, so the division is exact.
  EXPECT_EQ(vars.hex_count, static_cast<int>(script.size() / 35 * 32));
  EXPECT_EQ(vars.conv_len, kTxBufSize);
}

TEST_F(Conversion, NamesWithSpacesAndNonAsciiCharacters) {
  const std::string script = dir.Write("my script ø.asm", "CAFE");
  EXPECT_EQ(Convert(script, dir / "out put ü.bin").outcome, ConvertOutcome::kConverted);
  EXPECT_EQ(ReadFile(dir / "out put ü.bin"), Bytes({0xCA, 0xFE}));
}

// Runs a conversion in a child process, so that limits and identities set for
// it do not reach the test runner; returns 10 + outcome, or 20 + outcome when
// the write failed.
template <class Prepare>
int ConvertInChild(const std::string& script, const std::string& bin, Prepare prepare) {
  const pid_t pid = fork();
  if (pid == 0) {
    prepare();
    ConversionVars vars;
    std::array<std::uint8_t, kTxBufSize> buf{};
    std::int32_t len = 0;
    const auto r = ConvertToBin(PosixFiles(), script, bin, vars, buf, len);
    // _exit skips the exit handlers and does not flush stdio buffers copied from the parent, which
    // would otherwise be printed twice.
    _exit((r.written ? 10 : 20) + static_cast<int>(r.outcome));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Conversion, UnreadableScriptFailsToOpen) {
  const std::string script = dir.Write("secret.asm", "1234");
  ASSERT_EQ(chmod(script.c_str(), 0), 0);
  // The child must still be able to reach the script after it has changed user, so that opening
  // the file is what fails and not walking to it.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  // The group is changed first, because a process that has given up root may no longer change it.
  const int code = ConvertInChild(script, dir / "x.bin", [] {
    // Root reads anything: drop to an ordinary user first.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
  });
  EXPECT_EQ(code, 10 + static_cast<int>(ConvertOutcome::kOpenFailed));
}

TEST_F(Conversion, AFailedWriteIsReported) {
  std::string digits(4000, 'A');
  const std::string script = dir.Write("s.asm", digits);
  const int code = ConvertInChild(script, dir / "s.bin", [] {
    // Writing past the limit raises SIGXFSZ, which kills the process by default. With the signal
    // ignored the write returns an error that ConvertToBin can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  // The outcome stays kConverted although the write failed, so a caller has to look at written as
  // well.
  EXPECT_EQ(code, 20 + static_cast<int>(ConvertOutcome::kConverted));
  EXPECT_EQ(ReadFile(dir / "s.bin").size(), 1000u);
}

TEST(PairHexDigits, StopsWhenTheBufferIsFull) {
  std::array<std::uint8_t, 2> out{};
  // Six digits make three pairs, but out has room for two. The result counts the bytes stored,
  // 0x11 and 0x22, and not the pairs in the text.
  EXPECT_EQ(PairHexDigits("112233", out), 2u);
  EXPECT_EQ(out[1], 0x22);
}

}  // namespace
}  // namespace brunsvoll
