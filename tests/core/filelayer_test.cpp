/*
 * Exercises the POSIX file layer on real files in a temporary folder: opening with a lock,
 * creating, replacing and reading to the end, and then the two path functions. An open file holds
 * its lock until its object is destroyed, so the tests call reset() where the closing matters. A
 * replacing file gathers its bytes apart from the target, which changes only at Commit; destroyed
 * without one, it leaves the target and the folder as they were. Failures come back as errno
 * values in the result.
 */
#include "core/filelayer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "tempdir.h"

namespace brunsvoll {
namespace {

using testing::Entries;
using testing::ReadFile;
using testing::TempDir;

TEST(FileLayer, FilesAreLockedWhileOpen) {
  TempDir dir;
  const std::string path = dir.Write("a.asm", "1234");
  FileLayer& files = PosixFiles();
  auto reader = files.OpenRead(path).value;
  ASSERT_TRUE(reader);
  EXPECT_FALSE(files.OpenRead(path)) << "a second opener must fail";
  // Creating the same file anew fails and leaves its bytes alone, also when
  // it is reached through a symbolic or a hard link.
  ASSERT_EQ(symlink(path.c_str(), (dir / "sym").c_str()), 0);
  // A hard link is a second name for the same file, so this create is refused only if the lock
  // belongs to the file and not to the path.
  ASSERT_EQ(link(path.c_str(), (dir / "hard").c_str()), 0);
  EXPECT_FALSE(files.CreateAnew(path));
  EXPECT_FALSE(files.CreateAnew(dir / "sym"));
  EXPECT_FALSE(files.CreateAnew(dir / "hard"));
  EXPECT_EQ(ReadFile(path), "1234");
  reader.reset();
  EXPECT_TRUE(files.OpenRead(path)) << "closing releases the lock";
}

// Opening a FIFO normally waits for the other end, and /dev/zero never ends, so a layer that
// opened them plainly could hang here instead of failing.
TEST(FileLayer, OnlyRegularFilesOpenAndNothingBlocks) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  FileLayer& files = PosixFiles();
  for (const std::string& path :
       {dir / "fifo", dir / "folder", std::string("/dev/zero"), std::string("/dev/null")}) {
    EXPECT_FALSE(files.OpenRead(path)) << path;
    EXPECT_FALSE(files.CreateAnew(path)) << path;
  }
  EXPECT_FALSE(files.OpenRead(dir / "missing"));
  EXPECT_FALSE(files.CreateAnew(dir / "no folder/x.bin"));
  // FileExists is wider than the opens: a FIFO counts as existing although neither open accepts
  // it, while a folder does not count.
  EXPECT_TRUE(files.FileExists(dir / "fifo"));
  EXPECT_FALSE(files.FileExists(dir / "folder"));
  EXPECT_FALSE(files.FileExists(dir / "missing"));
}

// The old contents are longer than the new, so a create that did not empty the file would leave
// "abc contents".
TEST(FileLayer, CreateEmptiesAndWritesInOrder) {
  TempDir dir;
  const std::string path = dir.Write("b.bin", "old contents");
  auto file = PosixFiles().CreateAnew(path).value;
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Write("ab", 2).value, 2u);
  EXPECT_EQ(file->Write("c", 1).value, 1u);
  file.reset();
  EXPECT_EQ(ReadFile(path), "abc");
}

TEST(FileLayer, ReadsByteByByteToTheEnd) {
  TempDir dir;
  std::string bytes(200000, '\0');
  // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once, 0x00 and 0xFF
  // among them; none may be taken for the end.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  auto file = PosixFiles().OpenRead(dir.Write("c", bytes)).value;
  ASSERT_TRUE(file);
  std::string read;
  std::uint8_t byte;
  while (file->ReadByte(byte).value == 1) read += static_cast<char>(byte);
  EXPECT_EQ(read, bytes);
  // The end of the file is a success with a count of 0, which sets it apart from a failed read.
  const Result<std::size_t> end = file->ReadByte(byte);
  EXPECT_TRUE(end);
  EXPECT_EQ(end.value, 0u);
}

TEST(ReplacingFile, TheTargetHoldsItsOldBytesUntilCommitAndAllTheNewOnesAfter) {
  TempDir dir;
  const std::string path = dir.Write("log.txt", "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  auto created = PosixFiles().CreateReplacing(path);
  // A reference into `created`, which must therefore outlive it; the second half of the test
  // assigns a new file through it.
  auto& file = created.value;
  ASSERT_TRUE(file);
  EXPECT_EQ(created.error, 0);
  EXPECT_TRUE(file->Write("new ", 4));
  EXPECT_TRUE(file->Write("text", 4));
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_TRUE(file->Commit());
  EXPECT_EQ(ReadFile(path), "new text");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type from st_mode and keeps the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replaced file keeps its permissions";
  file.reset();
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"log.txt"});

  // Uncommitted, nothing changes and nothing is left behind.
  file = PosixFiles().CreateReplacing(path).value;
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->Write("lost", 4));
  // Destroying the file without Commit discards "lost" and removes the temporary file.
  file.reset();
  EXPECT_EQ(ReadFile(path), "new text");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"log.txt"});
}

TEST(ReplacingFile, ANewNameALinkAndRefusedTargets) {
  TempDir dir;
  auto file = PosixFiles().CreateReplacing(dir / "new.txt").value;
  ASSERT_TRUE(file);
  // The && keeps a failed write from being committed.
  EXPECT_TRUE(file->Write("x", 1) && file->Commit());
  EXPECT_EQ(ReadFile(dir / "new.txt"), "x");

  // A link: the file it names is replaced, the link stays a link.
  ASSERT_EQ(symlink((dir / "new.txt").c_str(), (dir / "link").c_str()), 0);
  file = PosixFiles().CreateReplacing(dir / "link").value;
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->Write("y", 1) && file->Commit());
  EXPECT_EQ(ReadFile(dir / "new.txt"), "y");
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report a regular file even if the
  // link was intact.
  ASSERT_EQ(lstat((dir / "link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  const struct {
    const char* name;
    std::string path;
    int error;
  } refused[] = {
      {"a FIFO, without waiting for a reader", dir / "fifo", EINVAL},
      {"a folder", dir / "folder", EISDIR},
      {"a device", "/dev/null", EINVAL},
      {"a name in a missing folder", dir / "missing/x.txt", ENOENT},
  };
  for (const auto& r : refused) {
    const auto created = PosixFiles().CreateReplacing(r.path);
    EXPECT_FALSE(created) << r.name;
    EXPECT_EQ(created.error, r.error) << r.name;
  }

  // A target another opener holds (and locks) is not replaced under it.
  const std::string held = dir.Write("held.asm", "1234");
  // Holds the lock while the replacement is tried; were it closed first, CreateReplacing would
  // have no reason to refuse.
  auto reader = PosixFiles().OpenRead(held).value;
  ASSERT_TRUE(reader);
  const auto created = PosixFiles().CreateReplacing(held);
  EXPECT_FALSE(created);
  EXPECT_EQ(created.error, EWOULDBLOCK);
  EXPECT_EQ(ReadFile(held), "1234");
}

TEST(ReplacingFile, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.Write("log.txt", "old");
  // In a child: a file-size limit makes the write fail (EFBIG) part way.
  const pid_t child = fork();
  // The limit applies to a whole process, and a lowered hard limit can't be raised again without
  // privilege, so it is set in the child and the test program keeps its own.
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ kills the process at the limit; ignored, it lets the write fail with
    // EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The lambda's end destroys the file, which _exit would not do, as it runs no destructors. The
    // codes 10 to 13 tell the parent which step went wrong, and 0 means that the write and the
    // commit both failed as expected.
    const int code = [&] {
      auto file = PosixFiles().CreateReplacing(path).value;
      if (!file) return 10;
      const std::string text(5000, 'a');
      const Result<> written = file->Write(text.data(), text.size());
      if (written) return 11;
      if (written.error != EFBIG) return 12;
      if (file->Commit()) return 13;
      return 0;
    }();  // the file is gone here, as after a failed save
    // Not exit or return: the child must not run the test program's exit handlers or go on with
    // the remaining tests.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // False if a signal ended the child, in which case there is no exit code to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"log.txt"});
}

// The base folder is joined in front of relative names only, then "." and doubled slashes go and
// each ".." takes away the part before it: /a/b/../x.asm becomes /a/x.asm. At the root ".." has
// nothing to take and stays "/".
TEST(Paths, AbsoluteAndFolder) {
  EXPECT_EQ(AbsolutePath("x.asm", "/a/b"), "/a/b/x.asm");
  EXPECT_EQ(AbsolutePath("../x.asm", "/a/b"), "/a/x.asm");
  EXPECT_EQ(AbsolutePath("./c//d/./e", "/a"), "/a/c/d/e");
  EXPECT_EQ(AbsolutePath("/abs/x", "/a"), "/abs/x");
  EXPECT_EQ(AbsolutePath("..", "/"), "/");
  EXPECT_EQ(FolderOf("/a/b/c.asm"), "/a/b");
  EXPECT_EQ(FolderOf("/c.asm"), "/");
}

}  // namespace
}  // namespace brunsvoll
