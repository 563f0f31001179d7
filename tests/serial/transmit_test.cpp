// Loading a binary file for "Send binary".
#include "serial/transmit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "board.h"
#include "tempdir.h"

namespace brunsvoll {
namespace {

using testing::Stream;
using testing::TempDir;

// The buffer starts out filled with 0xEE, so each test can tell bytes that were loaded from bytes
// that were left alone.
class BinaryFile : public ::testing::Test {
 protected:
  // Member initializers run before this body, so tx_buf already points to its array here although
  // it is declared further down.
  BinaryFile() { tx_buf->fill(0xEE); }
  std::string Image(std::size_t from, std::size_t n) const {
    return std::string(reinterpret_cast<const char*>(tx_buf->data()) + from, n);
  }
  TempDir dir;
  // On the heap, so that a write past its end is caught.
  std::unique_ptr<std::array<std::uint8_t, kTxBufSize>> tx_buf =
      std::make_unique<std::array<std::uint8_t, kTxBufSize>>();
};

TEST_F(BinaryFile, IsLoadedFromPositionZeroUpToTheBuffersSize) {
  const struct {
    const char* name;
    std::size_t size;
    std::size_t loaded;
  } cases[] = {
      {"an empty file", 0, 0},
      {"one byte", 1, 1},
      {"a few bytes", 16, 16},
      {"one byte less than the buffer", 8191, 8191},
      {"exactly the buffer", 8192, 8192},
      {"one byte more than the buffer", 8193, 8192},
      {"far more than the buffer", 100000, 8192},
  };
  for (const auto& c : cases) {
    // Without this refill the bytes of the case before would lie behind a shorter file and fail
    // the check for 0xEE.
    tx_buf->fill(0xEE);
    const std::string bytes = Stream(c.size, c.size);
    const auto loaded = LoadBinaryFile(PosixFiles(), dir.Write("f.bin", bytes), *tx_buf);
    ASSERT_TRUE(loaded) << c.name << ": " << c.size;
    EXPECT_EQ(loaded.value, c.loaded) << c.name << ": " << c.size;
    EXPECT_EQ(Image(0, c.loaded), bytes.substr(0, c.loaded)) << c.name << ": " << c.size;
    // When the file fills the buffer, c.loaded is 8192 and there is no element behind it to look
    // at. The 8191 case checks the very last one.
    if (c.loaded < kTxBufSize) {
      EXPECT_EQ((*tx_buf)[c.loaded], 0xEE) << c.name << ": nothing behind the file";
    }
  }
}

TEST_F(BinaryFile, ThatCannotBeOpenedLeavesTheBufferAndDoesNotBlock) {
  const std::string fifo = dir / "fifo";
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
  // blocking open would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {dir / "missing.bin", dir.path(), fifo, std::string("/dev/zero"),
                                  std::string("/dev/null"), std::string()}) {
    EXPECT_FALSE(LoadBinaryFile(PosixFiles(), path, *tx_buf)) << path;
    // The whole buffer is compared, so a load that fails only after it has read something is
    // caught too.
    EXPECT_EQ(Image(0, kTxBufSize), std::string(kTxBufSize, '\xEE')) << path;
  }
}

TEST_F(BinaryFile, ThatIsOpenElsewhereIsNotShared) {
  const std::string path = dir.Write("held.bin", "abc");
  // The first open must succeed, or the refusal below could have another cause than the file being
  // held.
  const auto held = PosixFiles().OpenRead(path);
  ASSERT_TRUE(held);
  EXPECT_FALSE(LoadBinaryFile(PosixFiles(), path, *tx_buf));
}

}  // namespace
}  // namespace brunsvoll
