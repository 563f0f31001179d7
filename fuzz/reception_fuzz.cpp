// "Receive" on any bytes a read can deliver: the rx_hex store and the
// hex-dump listing (as a read that starts an answer, and as one that
// continues it) against a second construction of the listing rule, and the
// failed and empty reads that must leave everything as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "serial/line.h"
#include "serial/reception.h"

namespace {

class OneRead final : public brunsvoll::Line {
 public:
  OneRead(bool ok, const std::string& bytes) : ok_(ok), bytes_(bytes) {}
  FUZZ_HARNESS brunsvoll::Result<std::size_t> Read(std::span<std::uint8_t> into,
                                                   std::chrono::milliseconds) override {
    if (!ok_) return {EIO, 0};
    const std::size_t n = std::min(into.size(), bytes_.size());
    std::memcpy(into.data(), bytes_.data(), n);
    return {0, n};
  }
  brunsvoll::Result<std::size_t> Write(std::span<const std::uint8_t>,
                                       std::chrono::milliseconds) override {
    return {EIO, 0};
  }
  std::optional<std::uint64_t> InputLost() override { return std::nullopt; }
  std::optional<brunsvoll::LineSettings> Settings() const override { return std::nullopt; }
  brunsvoll::ApplyResult Apply(const brunsvoll::LineSettings&) override { return {EIO}; }
  std::string ApplyFailureDetail(const brunsvoll::ApplyResult&,
                                 const brunsvoll::LineSettings&) const override {
    return {};
  }
  int WaitFd() const override { return -1; }
  bool IsSame(const std::string&) const override { return false; }
  std::string LossText(int) const override { return {}; }
  bool OnNetwork() const override { return false; }
  std::chrono::milliseconds RoundTrip() const override { return {}; }

 private:
  bool ok_;
  const std::string& bytes_;
};

FUZZ_HARNESS std::string HexText(const std::uint8_t* bytes, std::size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (std::size_t i = 0; i < n; ++i) {
    hex += digits[bytes[i] / 16];
    hex += digits[bytes[i] % 16];
  }
  return hex;
}

// The listing built from the other end: the hex text cut into lines of 64
// characters, each line into groups of 8; a complete group is followed by
// three spaces. The line after the last full one is always there.
FUZZ_HARNESS std::vector<std::string> ReferenceListing(const std::string& hex) {
  std::vector<std::string> lines;
  for (std::size_t start = 0;; start += 64) {
    const std::string chunk = hex.substr(start, 64);
    std::string line;
    for (std::size_t g = 0; g < chunk.size(); g += 8) {
      const std::string group = chunk.substr(g, 8);
      line += group;
      if (group.size() == 8) line += "   ";
    }
    lines.push_back(line);
    if (chunk.size() < 64) break;
  }
  return lines;
}

// A read that continues an answer at the place `start` of a line: the
// listing of the line's earlier bytes (any) and the read together, the
// earlier bytes' digits and gaps blank.
FUZZ_HARNESS std::vector<std::string> ReferenceListing(const std::string& hex, std::size_t start) {
  std::vector<std::string> lines = ReferenceListing(std::string(2 * start, '0') + hex);
  for (std::size_t i = 0; i < 2 * start + 3 * (start / 4); ++i) lines[0][i] = ' ';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto flags = in.ConsumeIntegral<std::uint8_t>();
  const bool ok = (flags & 0x0F) != 0x0F;
  const auto old_char = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  OneRead port(ok, bytes);
  std::array<std::uint8_t, brunsvoll::kRxBufSize> rx_buf{};
  std::array<char, brunsvoll::kRxHexSize> rx_hex;
  rx_hex.fill(old_char);
  const brunsvoll::Reception r = brunsvoll::Receive(port, rx_buf, rx_hex);
  const std::string status = brunsvoll::ReceptionStatus(r);
  const auto hex_untouched = [&](std::size_t from) {
    return std::all_of(rx_hex.begin() + static_cast<std::ptrdiff_t>(from), rx_hex.end(),
                       [&](char c) { return c == old_char; });
  };

  const std::size_t n = std::min(bytes.size(), rx_buf.size());
  if (!ok) {
    FUZZ_CHECK(r.outcome == brunsvoll::ReceiveOutcome::kFailed && status == "ReadFile failed",
               status);
    FUZZ_CHECK(hex_untouched(0), "");
    return 0;
  }
  if (n == 0) {
    FUZZ_CHECK(r.outcome == brunsvoll::ReceiveOutcome::kNothing && status == "Zero bytes read",
               status);
    FUZZ_CHECK(hex_untouched(0), "");
    return 0;
  }
  FUZZ_CHECK(r.outcome == brunsvoll::ReceiveOutcome::kReceived && r.count == n, status);
  FUZZ_CHECK(status == std::to_string(n) + " bytes read", status);

  // rx_hex: the text of the first 2048 bytes, nothing written beyond it.
  const std::string hex = HexText(rx_buf.data(), n);
  const std::size_t stored = std::min(hex.size(), rx_hex.size());
  FUZZ_CHECK(std::string(rx_hex.data(), stored) == hex.substr(0, stored), "rx_hex differs");
  FUZZ_CHECK(hex_untouched(stored), "rx_hex changed beyond the text");

  // The listing shows every byte read, (2n div 64) + 1 lines.
  const std::vector<std::string> listing =
      brunsvoll::ReceptionListing(std::span<const std::uint8_t>(rx_buf.data(), n));
  FUZZ_CHECK(listing.size() == 2 * n / 64 + 1, std::to_string(listing.size()));
  FUZZ_CHECK(listing == ReferenceListing(hex), "the listing differs");

  // The same read continuing an answer, at a place of the line the input
  // picks.
  const std::size_t start = static_cast<std::uint8_t>(old_char) % 32;
  const std::vector<std::string> continued =
      brunsvoll::ReceptionListing(std::span<const std::uint8_t>(rx_buf.data(), n), start);
  FUZZ_CHECK(continued.size() == (2 * start + 2 * n) / 64 + 1, std::to_string(continued.size()));
  FUZZ_CHECK(continued == ReferenceListing(hex, start), "the continued listing differs");
  return 0;
}
