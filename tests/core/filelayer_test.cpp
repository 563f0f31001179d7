#include "core/filelayer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tempdir.h"

namespace brunsvoll {
namespace {

using testing::ReadFile;
using testing::TempDir;

TEST(FileLayer, FilesAreLockedWhileOpen) {
  TempDir dir;
  const std::string path = dir.Write("a.asm", "1234");
  FileLayer& files = PosixFiles();
  auto reader = files.OpenRead(path);
  ASSERT_TRUE(reader);
  EXPECT_FALSE(files.OpenRead(path)) << "a second opener must fail";
  // Creating the same file anew fails and leaves its bytes alone, also when
  // it is reached through a symbolic or a hard link.
  ASSERT_EQ(symlink(path.c_str(), (dir / "sym").c_str()), 0);
  ASSERT_EQ(link(path.c_str(), (dir / "hard").c_str()), 0);
  EXPECT_FALSE(files.CreateAnew(path));
  EXPECT_FALSE(files.CreateAnew(dir / "sym"));
  EXPECT_FALSE(files.CreateAnew(dir / "hard"));
  EXPECT_EQ(ReadFile(path), "1234");
  reader.reset();
  EXPECT_TRUE(files.OpenRead(path)) << "closing releases the lock";
}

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
  EXPECT_TRUE(files.FileExists(dir / "fifo"));
  EXPECT_FALSE(files.FileExists(dir / "folder"));
  EXPECT_FALSE(files.FileExists(dir / "missing"));
}

TEST(FileLayer, CreateEmptiesAndWritesInOrder) {
  TempDir dir;
  const std::string path = dir.Write("b.bin", "old contents");
  auto file = PosixFiles().CreateAnew(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Write("ab", 2), 2u);
  EXPECT_EQ(file->Write("c", 1), 1u);
  file.reset();
  EXPECT_EQ(ReadFile(path), "abc");
}

TEST(FileLayer, ReadsByteByByteToTheEnd) {
  TempDir dir;
  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  auto file = PosixFiles().OpenRead(dir.Write("c", bytes));
  ASSERT_TRUE(file);
  std::string read;
  std::uint8_t byte;
  while (file->ReadByte(byte) == 1) read += static_cast<char>(byte);
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(file->ReadByte(byte), 0);
}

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
