// "Convert to bin" through the file layer's interface, against a simple
// reference of the script format, with every file failure the layer can
// report: a missing script, one that cannot be opened, a binary file that
// cannot be created, a read error at any byte and a write cut at any byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/filelayer.h"
#include "fuzz/check.h"
#include "hexfile/convert.h"

namespace {

using brunsvoll::ConvertOutcome;

// The npos defaults mean "never": no read position reaches npos, and a write room of npos cuts
// nothing.
struct Plan {
  bool exists = true;
  bool open_fails = false;
  bool create_fails = false;
  std::size_t read_fails_at = std::string::npos;  // the first byte whose read fails
  std::size_t write_room = std::string::npos;     // bytes the binary file takes
};

// Lives outside the files it describes, so the target can still look at the counts and the written
// bytes once the file objects are gone.
struct Record {
  int live_files = 0;
  int opened = 0;
  int created = 0;
  std::string written;
};

// Serves as either end of the conversion: with a script it is read from, with a null script it is
// the binary file, and reading that gives EBADF.
class MemoryFile final : public brunsvoll::File {
 public:
  MemoryFile(Record& record, const std::string* script, const Plan& plan)
      : record_(record), script_(script), plan_(plan) {
    ++record_.live_files;
  }
  ~MemoryFile() override { --record_.live_files; }

  FUZZ_HARNESS brunsvoll::Result<std::size_t> ReadByte(std::uint8_t& byte) override {
    if (!script_) return {EBADF};
    // Tested before the end of the script, so a failure planned exactly at the end is still a read
    // error: with 4 bytes and read_fails_at 4, the fifth read gives EIO, not a count of 0. The
    // position does not move, so further reads fail alike.
    if (pos_ >= plan_.read_fails_at) return {EIO};
    if (pos_ >= script_->size()) return {0, 0};
    byte = static_cast<std::uint8_t>((*script_)[pos_++]);
    return {0, 1};
  }
  FUZZ_HARNESS brunsvoll::Result<std::size_t> Write(const void* data, std::size_t count) override {
    // The inner min keeps the unsigned subtraction from wrapping. With room for 10 bytes and 8
    // written, a write of 5 stores 2 and returns ENOSPC together with the count 2.
    const std::size_t room = plan_.write_room - std::min(plan_.write_room, record_.written.size());
    const std::size_t n = std::min(count, room);
    record_.written.append(static_cast<const char*>(data), n);
    return {n < count ? ENOSPC : 0, n};
  }

 private:
  Record& record_;
  const std::string* script_;
  const Plan& plan_;
  std::size_t pos_ = 0;
};

// Holds references only, so script, plan and record must outlive it and the files it hands out.
class MemoryFiles final : public brunsvoll::FileLayer {
 public:
  MemoryFiles(const std::string& script, const Plan& plan, Record& record)
      : script_(script), plan_(plan), record_(record) {}
  bool FileExists(const std::string& path) override { return path == "s.asm" && plan_.exists; }
  brunsvoll::Result<std::unique_ptr<brunsvoll::File>> OpenRead(const std::string& path) override {
    FUZZ_CHECK(path == "s.asm", path);
    // Counted before the planned failure, so opened and created are numbers of attempts, not of
    // successes.
    ++record_.opened;
    if (plan_.open_fails) return {EACCES};
    return {0, std::make_unique<MemoryFile>(record_, &script_, plan_)};
  }
  brunsvoll::Result<std::unique_ptr<brunsvoll::File>> CreateAnew(const std::string& path) override {
    FUZZ_CHECK(path == "s.bin", path);
    ++record_.created;
    if (plan_.create_fails) return {EACCES};
    return {0, std::make_unique<MemoryFile>(record_, nullptr, plan_)};
  }

 private:
  const std::string& script_;
  const Plan& plan_;
  Record& record_;
};

FUZZ_HARNESS int Hex(char c) {
  const char* digits = "0123456789abcdef0123456789ABCDEF";
  // strchr also matches the terminating NUL, at index 32, which would make a NUL byte the digit 0;
  // hence the test of c first. 'A' is at index 26, and 26 % 16 gives 10.
  const char* at = c ? std::strchr(digits, c) : nullptr;
  return at ? static_cast<int>((at - digits) % 16) : -1;
}

// The format once more: the bytes up to the first failed read, separators
// (line feed, carriage return, space) dropped, pairs from the start, the
// image ending at a pair with a non-hex character, an odd last digit, or
// 8192 bytes.
FUZZ_HARNESS std::string ReferenceImage(const std::string& delivered, std::size_t& kept_count) {
  std::string kept;
  for (const char c : delivered)
    if (c != '\n' && c != '\r' && c != ' ') kept += c;
  // Counts every character that is no separator, including those after the pair that ends the
  // image: "3 3zz" keeps 4 but gives one byte, 0x33.
  kept_count = kept.size();
  std::string image;
  for (std::size_t i = 0; i + 1 < kept.size() && image.size() < 8192; i += 2) {
    const int hi = Hex(kept[i]);
    const int lo = Hex(kept[i + 1]);
    if (hi < 0 || lo < 0) break;
    image += static_cast<char>(hi * 16 + lo);
  }
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Plan plan;
  const auto flags = in.ConsumeIntegral<std::uint8_t>();
  plan.exists = (flags & 1) == 0;
  // Needs three flag bits at once, so only one flag value in eight fails here; otherwise most
  // inputs would end before any conversion.
  plan.open_fails = (flags & 2) != 0 && (flags & 0x30) == 0x30;
  plan.create_fails = (flags & 4) != 0 && (flags & 0x30) == 0x30;
  // Drawn whether or not the flag uses it, as is the room below, so changing a flag does not shift
  // the other values or the script.
  const auto read_fail = in.ConsumeIntegralInRange<std::size_t>(0, 40000);
  if (flags & 8) plan.read_fails_at = read_fail;
  const auto room = in.ConsumeIntegralInRange<std::size_t>(0, 9000);
  if (flags & 0x40) plan.write_room = room;
  const auto old_len = in.ConsumeIntegral<std::int32_t>();
  const auto old_byte = in.ConsumeIntegral<std::uint8_t>();
  const std::string script = in.ConsumeRemainingBytesAsString();

  Record record;
  MemoryFiles files(script, plan, record);
  brunsvoll::ConversionVars vars;
  std::array<std::uint8_t, brunsvoll::kTxBufSize> tx_buf;
  // A known fill and a known old length make any stray write to the buffer or its length visible.
  tx_buf.fill(old_byte);
  std::int32_t tx_len = old_len;
  const brunsvoll::ConvertResult result =
      brunsvoll::ConvertToBin(files, "s.asm", "s.bin", vars, tx_buf, tx_len);

  // Nothing stays open, whatever happened.
  FUZZ_CHECK(record.live_files == 0, "");
  FUZZ_CHECK(!vars.asm_file && !vars.bin_file, "");

  const auto untouched = [&] {
    return tx_len == old_len &&
           std::all_of(tx_buf.begin(), tx_buf.end(), [&](std::uint8_t b) { return b == old_byte; });
  };
  // The cases follow the order of the steps, since several failures can be planned together: the
  // earliest one decides the outcome, and later steps must not have been attempted.
  if (!plan.exists) {
    FUZZ_CHECK(result.outcome == ConvertOutcome::kNoScript, "");
    FUZZ_CHECK(record.opened == 0 && record.created == 0 && untouched(), "");
    return 0;
  }
  if (plan.open_fails) {
    FUZZ_CHECK(result.outcome == ConvertOutcome::kOpenFailed, "");
    FUZZ_CHECK(record.created == 0 && untouched(), "");
    return 0;
  }
  // Comes before the look at the script's content: a file that cannot be created is reported even
  // when the script holds nothing but separators.
  if (plan.create_fails) {
    FUZZ_CHECK(result.outcome == ConvertOutcome::kCreateFailed, "");
    FUZZ_CHECK(untouched(), "");
    return 0;
  }

  std::size_t kept = 0;
  // A read error has no outcome of its own here: the bytes delivered before it are converted as if
  // the script ended there.
  const std::string image =
      ReferenceImage(script.substr(0, std::min(script.size(), plan.read_fails_at)), kept);
  FUZZ_CHECK(vars.hex_count == static_cast<std::int32_t>(kept), std::to_string(vars.hex_count));
  if (kept == 0) {
    FUZZ_CHECK(result.outcome == ConvertOutcome::kNothingKept, "");
    FUZZ_CHECK(record.written.empty() && untouched(), "");
    return 0;
  }
  // Also expected for an empty image: "zz" keeps two characters and converts to 0 bytes, which is
  // not kNothingKept.
  FUZZ_CHECK(result.outcome == ConvertOutcome::kConverted, "");
  const auto n = image.size();
  FUZZ_CHECK(result.converted == static_cast<std::int32_t>(n), std::to_string(result.converted));
  FUZZ_CHECK(vars.conv_len == static_cast<std::int32_t>(n), "");
  FUZZ_CHECK(tx_len == static_cast<std::int32_t>(n), std::to_string(tx_len));
  FUZZ_CHECK(std::memcmp(tx_buf.data(), image.data(), n) == 0, "the image differs");
  FUZZ_CHECK(std::all_of(tx_buf.begin() + static_cast<std::ptrdiff_t>(n), tx_buf.end(),
                         [&](std::uint8_t b) { return b == old_byte; }),
             "bytes beyond the image changed");
  // A cut write shortens only the file. With an image of 521 bytes and room for 100, the file
  // holds the first 100 while the buffer and tx_len still carry all 521.
  FUZZ_CHECK(record.written == image.substr(0, std::min(n, plan.write_room)), "the file differs");
  // Room for exactly the image's size counts as fully written.
  FUZZ_CHECK(result.written == (plan.write_room >= n), "");
  return 0;
}
