// "Display binary"'s core: the first 8192 bytes of a binary file and its
// size, through the file layer, and the status line.
#include "serial/binary_display.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "board.h"
#include "serial/reception.h"
#include "tempdir.h"

namespace brunsvoll {
namespace {

using testing::Stream;
using testing::TempDir;

// The length goes in beside the pointer, so zero bytes inside the data neither end the string nor
// shorten the comparison.
std::string Text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(BinaryDisplay, ReadsTheFirst8192BytesAndTheWholeSize) {
  TempDir dir;
  // The sizes crowd the 8192-byte limit from both sides, with an empty file and one far beyond it
  // as the extremes.
  const struct {
    const char* name;
    std::size_t size;
  } cases[] = {
      {"an empty file", 0},      {"one word", 4},         {"ten bytes", 10},      {"one line", 32},
      {"just the buffer", 8192}, {"one byte more", 8193}, {"far longer", 300000},
  };
  for (const auto& c : cases) {
    const std::string bytes = Stream(c.size, c.size);
    const auto [error, head] = ReadBinaryFileHead(PosixFiles(), dir.Write("f.bin", bytes));
    ASSERT_EQ(error, 0) << c.name;
    EXPECT_EQ(head.size, c.size) << c.name;
    // For a file shorter than 8192 bytes substr returns all of it, so one expectation serves both
    // the whole and the cut files.
    EXPECT_EQ(Text(head.bytes), bytes.substr(0, 8192)) << c.name;
    // The listing has one entry more than there are full 32-byte lines: 10 bytes give 20 / 64 + 1
    // = 1, 32 bytes give 64 / 64 + 1 = 2, and a full head gives 16384 / 64 + 1 = 257.
    EXPECT_EQ(ReceptionListing(head.bytes).size(), 2 * head.bytes.size() / 64 + 1) << c.name;
  }
}

// Files whose Size() is unknown, as a file layer of another kind may give:
// the size is then counted.
class UnsizedFiles final : public FileLayer {
 public:
  Result<std::unique_ptr<File>> OpenRead(const std::string& path) override {
    auto real = FileLayer::OpenRead(path);
    // A failed open is handed back as it came, so the wrapper never holds a null file and the
    // caller still gets the errno.
    if (!real) return real;
    return {0, std::make_unique<Unsized>(std::move(real.value))};
  }

 private:
  // Only reading and writing are forwarded. The wrapped file's own size is not passed on, so the
  // base class answers for it.
  class Unsized final : public File {
   public:
    explicit Unsized(std::unique_ptr<File> file) : file_(std::move(file)) {}
    Result<std::size_t> ReadByte(std::uint8_t& byte) override { return file_->ReadByte(byte); }
    Result<std::size_t> Write(const void* data, std::size_t count) override {
      return file_->Write(data, count);
    }

   private:
    std::unique_ptr<File> file_;
  };
};

TEST(BinaryDisplay, CountsTheSizeWhenTheLayerDoesNotKnowIt) {
  TempDir dir;
  UnsizedFiles files;
  // The head stops at 8192 bytes, so the expected 20000 can only come from reading on to the end
  // of the file.
  const auto [error, head] = ReadBinaryFileHead(files, dir.Write("f.bin", Stream(20000)));
  ASSERT_EQ(error, 0);
  EXPECT_EQ(head.size, 20000u);
  EXPECT_EQ(head.bytes.size(), 8192u);
}

TEST(BinaryDisplay, AFileThatCannotBeOpenedGivesItsReason) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string held = dir.Write("held.bin", "1234");
  // The result owns the open file and lives to the end of the test, which keeps the file held
  // while the last case tries to open it.
  const auto holder = PosixFiles().OpenRead(held);
  const struct {
    const char* name;
    std::string path;
    int error;
  } cases[] = {
      {"a missing file", dir / "missing.bin", ENOENT},
      {"a folder", dir.path(), EISDIR},
      {"a FIFO", dir / "fifo", EINVAL},
      {"a device", "/dev/zero", EINVAL},
      {"a file another opener holds", held, EWOULDBLOCK},
  };
  for (const auto& c : cases) {
    const auto [error, head] = ReadBinaryFileHead(PosixFiles(), c.path);
    EXPECT_NE(error, 0) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_TRUE(head.bytes.empty()) << c.name;
  }
}

// A file whose reads fail part way, as a failing disk's would.
class FailingReadFiles final : public FileLayer {
 public:
  Result<std::unique_ptr<File>> OpenRead(const std::string&) override {
    return {0, std::make_unique<Failing>()};
  }

 private:
  class Failing final : public File {
   public:
    Result<std::size_t> ReadByte(std::uint8_t& byte) override {
      // Calls 1 to 100 deliver the bytes 0 to 99. After that n_ stays at 100, so each further read
      // fails as well.
      if (n_ == 100) return {EIO};
      byte = static_cast<std::uint8_t>(n_++);
      return {0, 1};
    }
    Result<std::size_t> Write(const void*, std::size_t) override { return {EIO}; }

   private:
    int n_ = 0;
  };
};

TEST(BinaryDisplay, AFileThatCannotBeReadListsNothing) {
  FailingReadFiles files;
  // The failure comes after 100 good bytes, and the head must still be empty: a partly read file
  // is not shown as if it were complete.
  const auto [error, head] = ReadBinaryFileHead(files, "any.bin");
  EXPECT_NE(error, 0);
  EXPECT_EQ(error, EIO);
  EXPECT_TRUE(head.bytes.empty());
}

TEST(BinaryDisplay, TheStatusNamesTheFileAsTyped) {
  EXPECT_EQ(BinaryDisplayedText(10, 10, "test01.bin"),
            "10 bytes of binary file test01.bin displayed");
  EXPECT_EQ(BinaryDisplayedText(0, 0, "D:\\temp\\x.bin"),
            "0 bytes of binary file D:\\temp\\x.bin displayed");
  EXPECT_EQ(BinaryDisplayedText(8192, 8192, "a"), "8192 bytes of binary file a displayed");
  // The two counts differ here, which brings in the "of" wording. The size is above what 32 bits
  // hold, so it must be carried in a wider type.
  EXPECT_EQ(BinaryDisplayedText(8192, 5000000000, "big.bin"),
            "8192 of 5000000000 bytes of binary file big.bin displayed");
  // The name is passed through byte by byte: \xE9 alone is not valid UTF-8, and the name's
  // trailing blank makes two before "displayed".
  EXPECT_EQ(BinaryDisplayedText(4, 4, "caf\xE9 .bin "),
            "4 bytes of binary file caf\xE9 .bin  displayed");
}

}  // namespace
}  // namespace brunsvoll
