// Failures that say why: the file layer returns each failure's reason, and
// the message boxes' secondary texts are made from it; lines of the log
// go to a replacing file in chunks, all or nothing.
#include "core/failure_reasons.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "core/filelayer.h"
#include "core/line_writer.h"
#include "file_size_limit.h"
#include "tempdir.h"

namespace brunsvoll {
namespace {

using testing::Entries;
using testing::FileSizeLimit;
using testing::ReadFile;
using testing::TempDir;

// Each path is tried for reading and then for creating, and both must fail with the same errno,
// from which the text is made.
TEST(FailureReasons, TheFileLayerReturnsEveryReason) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  const std::string held = dir.Write("held.bin", "1234");
  // Stays open to the end of the test: its lock is what makes the last case fail with EWOULDBLOCK.
  const auto holder = PosixFiles().OpenRead(held).value;
  ASSERT_TRUE(holder);
  const struct {
    const char* name;
    std::string path;
    int error;
    const char* detail;
    bool created;  // a missing file is created anew
  } cases[] = {
      {"a missing file", dir / "missing", ENOENT, "No such file or directory", true},
      {"a missing folder", dir / "no folder/x.bin", ENOENT, "No such file or directory", false},
      {"a folder", dir / "folder", EISDIR, "Is a directory", false},
      {"a FIFO", dir / "fifo", EINVAL,
       "Not a regular file (a FIFO, a device or a socket is never opened)", false},
      {"a device", "/dev/null", EINVAL,
       "Not a regular file (a FIFO, a device or a socket is never opened)", false},
      {"a file another opener holds", held, EWOULDBLOCK,
       "Device or resource busy: the file is in use (another program, or this one, holds it)",
       false},
  };
  for (const auto& c : cases) {
    const auto read = PosixFiles().OpenRead(c.path);
    EXPECT_FALSE(read) << c.name;
    EXPECT_EQ(read.error, c.error) << c.name << ": read";
    EXPECT_EQ(FileFailureDetail(read.error), c.detail) << c.name;
    // Creating the missing file would succeed, so only its read is expected to fail.
    if (c.created) continue;
    const auto created = PosixFiles().CreateAnew(c.path);
    EXPECT_FALSE(created) << c.name;
    EXPECT_EQ(created.error, c.error) << c.name << ": create";
  }
  // A successful CreateAnew empties the file, so the old bytes show that the refused one stopped
  // before touching it.
  EXPECT_EQ(ReadFile(held), "1234");
}

// No error and an error without an errno both give the empty string, while a number the system
// does not know still gets a text.
TEST(FailureReasons, AreTheSystemsTextsInEnglish) {
  EXPECT_EQ(SystemReason(0), "");
  EXPECT_EQ(FileFailureDetail(0), "");
  EXPECT_EQ(SystemReason(EACCES), "Permission denied");
  EXPECT_EQ(SystemReason(ENOSPC), "No space left on device");
  EXPECT_EQ(FileFailureDetail(EFBIG), "File too large");
  EXPECT_EQ(SystemReason(99999), "Unknown error 99999");
  // A failure the system gave no errno for has no text either.
  EXPECT_EQ(SystemReason(kNoReason), "");
  EXPECT_EQ(FileFailureDetail(kNoReason), "");
}

TEST(LineWriter, WritesEachLineEndedByALineFeedAcrossChunks) {
  TempDir dir;
  const std::string path = dir.Write("log.txt", "old log\n");
  // The line feed counts towards a chunk: kChunk - 1 letters and their line feed make exactly
  // kChunk bytes, so "b" starts the next one. The last case is 20000 lines of 89 bytes, 1780000 in
  // all.
  const struct {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"no line at all", {}},
      {"one empty line", {""}},
      {"lines of UTF-8", {"01020304   05060708   090A", "\xC2\xB5s", ""}},
      {"a line that fills a chunk exactly", {std::string(LineWriter::kChunk - 1, 'a'), "b"}},
      {"a line longer than a chunk", {"x", std::string(3 * LineWriter::kChunk + 5, 'c'), "y"}},
      {"many lines", std::vector<std::string>(20000, std::string(88, '7'))},
  };
  // What the file holds when a case starts: each case replaces the result of the one before, and
  // its text must stay readable until the commit.
  std::string before = "old log\n";
  for (const auto& c : cases) {
    auto file = PosixFiles().CreateReplacing(path).value;
    ASSERT_TRUE(file) << c.name;
    LineWriter writer(*file);
    std::string expected;
    for (const auto& line : c.lines) {
      writer.Add(line);
      expected += line + "\n";
    }
    EXPECT_EQ(ReadFile(path), before) << c.name << ": nothing replaced before the commit";
    ASSERT_TRUE(writer.Commit()) << c.name;
    // Empty lines count too: {""} gives 1 and writes a lone line feed, while {} gives 0 and
    // commits an empty file.
    EXPECT_EQ(writer.lines(), c.lines.size()) << c.name;
    EXPECT_EQ(ReadFile(path), expected) << c.name;
    before = expected;
  }
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"log.txt"});
}

// The limit is passed in the middle of the lines: 5000 lines of 89 bytes are 445000 bytes against
// 100000 allowed. The inner block ends the writer and the file before the folder is listed, so a
// temporary file left behind would show.
TEST(LineWriter, AFailedWriteCommitsNothingAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.Write("log.txt", "old log\n");
  {
    const FileSizeLimit limit(100000);
    auto file = PosixFiles().CreateReplacing(path).value;
    ASSERT_TRUE(file);
    LineWriter writer(*file);
    // Add's result is not looked at here; a write that fails during these calls has to be reported
    // by Commit.
    for (int i = 0; i < 5000; ++i) writer.Add(std::string(88, 'f'));
    EXPECT_EQ(writer.lines(), 5000u) << "every line is counted";
    // Must return the error of the failed write and leave the target alone, since a commit here
    // would replace the log with a cut one.
    const Result<> committed = writer.Commit();
    EXPECT_FALSE(committed);
    EXPECT_EQ(committed.error, EFBIG);
    EXPECT_EQ(FileFailureDetail(committed.error), "File too large");
    EXPECT_EQ(file->Write("x", 1).error, EFBIG) << "the file keeps its first failure";
  }
  EXPECT_EQ(ReadFile(path), "old log\n");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"log.txt"});
}

}  // namespace
}  // namespace brunsvoll
