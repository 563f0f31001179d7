#include "serial/reception.h"

#include <algorithm>

#include "core/numtext.h"

namespace brunsvoll {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kGroupChars = 8;  // one 32-bit word
constexpr std::size_t kLineChars = 64;  // 32 bytes
constexpr char kGap[] = "   ";

}  // namespace

void StoreRxHex(std::span<const std::uint8_t> bytes, std::array<char, kRxHexSize>& rx_hex) {
  const std::size_t n = std::min(bytes.size(), rx_hex.size() / 2);
  for (std::size_t i = 0; i < n; ++i) {
    rx_hex[2 * i] = kHexDigits[bytes[i] >> 4];
    rx_hex[2 * i + 1] = kHexDigits[bytes[i] & 0x0F];
  }
}

std::vector<std::string> ReceptionListing(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> lines;
  lines.reserve(2 * bytes.size() / kLineChars + 1);
  std::string line;
  std::size_t counted = 0;
  const auto put = [&](char c) {
    line += c;
    ++counted;
    if (counted % kGroupChars == 0) line += kGap;
    if (counted % kLineChars == 0) {
      lines.push_back(std::move(line));
      line.clear();
    }
  };
  for (const std::uint8_t b : bytes) {
    put(kHexDigits[b >> 4]);
    put(kHexDigits[b & 0x0F]);
  }
  lines.push_back(std::move(line));
  return lines;
}

Reception Receive(PortLayer& ports, int com_handle, std::array<std::uint8_t, kRxBufSize>& rx_buf,
                  std::array<char, kRxHexSize>& rx_hex) {
  const Result<std::size_t> read =
      ports.Read(com_handle, rx_buf, std::chrono::milliseconds(kCommTimeouts.read_constant_ms));
  if (!read) return {ReceiveOutcome::kFailed, 0};
  if (read.value == 0) return {ReceiveOutcome::kNothing, 0};
  StoreRxHex(std::span(rx_buf.data(), read.value), rx_hex);
  return {ReceiveOutcome::kReceived, read.value};
}

std::string ReceptionStatus(const Reception& reception) {
  switch (reception.outcome) {
    case ReceiveOutcome::kFailed:
      return "ReadFile failed";
    case ReceiveOutcome::kNothing:
      return "Zero bytes read";
    case ReceiveOutcome::kReceived:
      break;
  }
  return IntToStr(static_cast<std::int64_t>(reception.count)) + " bytes read";
}

}  // namespace brunsvoll
