// File and port names that are not valid UTF-8 reach the system byte for
// byte, wherever they enter: typed into Edit1, Edit3 and Edit4 (`set`),
// chosen in the file dialog (`choose`), and shown again (`print`).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "board.h"
#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

// Names of every kind a byte string can be: valid UTF-8 and the invalid
// sequences a decoder meets.
const struct {
  // Failure messages use this description, since the bytes themselves may not be printable.
  const char* name;
  // No entry holds a slash, a line feed or a NUL byte, so each can be one file name and fit on one
  // script line. A hex escape takes in every hex digit after it, so the character following an
  // escape must not be one.
  std::string bytes;
} kNames[] = {
    {"a Latin-1 e acute", "caf\xE9"},
    {"the same letter in UTF-8", "caf\xC3\xA9"},
    {"a byte that starts no sequence", "\xFF\xFE"},
    {"a sequence cut short", "euro \xE2\x82"},
    {"an overlong slash", "over\xC0\xAFlong"},
    {"an encoded surrogate", "sur\xED\xA0\x80rogate"},
    {"a continuation byte alone", "\x80lone"},
    {"the replacement character itself", "\xEF\xBF\xBD"},
};

TEST(BatchNames, ScriptAndBinaryNamesInEdit1AndEdit3AreUsedByteForByte) {
  for (const auto& n : kNames) {
    TempDir dir;
    // The hex text "12 34" stands for two bytes, 0x12 and 0x34, which are expected in the binary
    // file below.
    dir.Write(n.bytes + ".asm", "12 34");
    // The names are relative, so they are looked up in the temporary folder the program runs in.
    const auto r = RunBatch("set Edit1 " + n.bytes + ".asm\n" + "set Edit3 " + n.bytes +
                                ".bin\n"
                                "press Button2\n"
                                "print Edit1\n"
                                "print Edit3\n",
                            dir.path());
    EXPECT_EQ(r.status, 0) << n.name;
    EXPECT_EQ(r.err,
              "status: 2 bytes converted to binary\n"
              "print: Edit1=" +
                  n.bytes + ".asm\nprint: Edit3=" + n.bytes + ".bin\n")
        << n.name;
    EXPECT_EQ(ReadFile(dir / (n.bytes + ".bin")), "\x12\x34") << n.name;
  }
}

TEST(BatchNames, AChosenNameFillsTheEditBoxAndIsConverted) {
  for (const auto& n : kNames) {
    TempDir dir;
    dir.Write(n.bytes + ".asm", "AB");
    // Each choice stands before the press that opens the dialog. The script gives a bare name, but
    // Edit1 is expected to show it with the folder in front.
    const auto r = RunBatch("choose " + n.bytes + ".asm\n" + "press Button1\n" + "choose " +
                                n.bytes + ".asm\n" + "press Button8\n" + "set Edit3 out.bin\n" +
                                "press Button2\n" + "print Edit1\n",
                            dir.path());
    EXPECT_EQ(r.status, 0) << n.name;
    EXPECT_EQ(r.err, "status: 1 bytes converted to binary\nprint: Edit1=" + dir.path() + "/" +
                         n.bytes + ".asm\n")
        << n.name;
    EXPECT_EQ(ReadFile(dir / "out.bin"), "\xAB") << n.name;
  }
}

TEST(BatchNames, SendBinaryReadsTheFileNamedInEdit3) {
  Board board;
  TempDir dir;
  dir.Write("d\xE9j\xE0.bin", "\x01\x02\x03");
  // The link gives the board's terminal a name with a byte that is not valid UTF-8, so connecting
  // works only if that byte arrives unchanged.
  ASSERT_EQ(symlink(board.name().c_str(), (dir / "COM\xE9").c_str()), 0);
  const auto r = RunBatch(
      "set Edit4 COM\xE9\n"
      "press Button4\n"
      "set Edit3 d\xE9j\xE0.bin\n"
      "press Button9\n",
      dir.path());
  EXPECT_EQ(r.status, 0);
  // Reading the file and sending it are reported together on a single status line.
  EXPECT_EQ(r.err, "status: 3 bytes read from binary file 3 bytes transmitted\n");
  // The status text is only the program's own account; the bytes at the board's end show that they
  // were really sent.
  EXPECT_EQ(board.Take(3, std::chrono::milliseconds(2000)), "\x01\x02\x03");
}

TEST(BatchNames, APortLinkNameInEdit4Connects) {
  for (const auto& n : kNames) {
    // A new board and folder for each name keep bytes and links of one case out of the next.
    Board board;
    TempDir dir;
    ASSERT_EQ(symlink(board.name().c_str(), (dir / n.bytes).c_str()), 0) << n.name;
    dir.Write("s.asm", "5A A5");
    const auto r = RunBatch("set Edit4 " + n.bytes +
                                "\n"
                                "press Button4\n"
                                "print Button3\n"
                                "set Edit1 s.asm\n"
                                "set Edit3 s.bin\n"
                                "press Button2\n"
                                "press Button3\n"
                                "print Edit4\n",
                            dir.path());
    EXPECT_EQ(r.status, 0) << n.name;
    // Button3 is printed right after Button4 was pressed: it being enabled shows that the port
    // opened under this name, before anything is sent.
    EXPECT_EQ(r.err,
              "print: Button3=enabled\n"
              "status: 2 bytes converted to binary\n"
              "status: 2 bytes transmitted\n"
              "print: Edit4=" +
                  n.bytes + "\n")
        << n.name;
    EXPECT_EQ(board.Take(2, std::chrono::milliseconds(2000)), "\x5A\xA5") << n.name;
  }
}

TEST(BatchNames, SaveWritesTheNameGiven) {
  TempDir dir;
  // The file name contains a space as well as the odd byte, so it has to be taken as the rest of
  // the line. Form2 is saved here without being shown first.
  const auto r = RunBatch("save Form2 plot \xE9.png\n", dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Exists(dir / "plot \xE9.png"));
}

}  // namespace
}  // namespace brunsvoll::testing
