/*
 * Turns bytes from a line, or bytes already taken ahead of it, into a reception result, hex text
 * and dump lines. Both Receive forms and TakeReception fill rx_buf first and then derive rx_hex
 * from the same bytes, so the two agree up to what rx_hex can hold; when nothing came, rx_hex
 * keeps its earlier text. The listing is built separately from the bytes and a start place.
 * LostInput keeps a baseline of the driver's counters between calls and reports only growth.
 */
#include "serial/reception.h"

#include <algorithm>
#include <cstring>

#include "core/numtext.h"
#include "serial/port.h"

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

std::vector<std::string> ReceptionListing(std::span<const std::uint8_t> bytes, std::size_t start) {
  // Any running count is accepted: 37 becomes place 5.
  start %= kDumpLineBytes;
  std::vector<std::string> lines;
  lines.reserve((2 * start + 2 * bytes.size()) / kLineChars + 1);
  // The places before the read's first byte, blank: its digits stand where
  // the whole answer's dump has them.
  std::size_t counted = 2 * start;
  // The blanks include the gaps of the words skipped: start 5 gives 10 digit places and one full
  // group, so 10 + 3 = 13 spaces.
  std::string line(counted + std::strlen(kGap) * (counted / kGroupChars), ' ');
  const auto put = [&](char c) {
    line += c;
    ++counted;
    // The gap goes in before the line is closed, so a full line also ends in three spaces.
    if (counted % kGroupChars == 0) line += kGap;
    if (counted % kLineChars == 0) {
      lines.push_back(std::move(line));
      // A moved-from string has unspecified contents; clearing it makes the next line start empty.
      line.clear();
    }
  };
  for (const std::uint8_t b : bytes) {
    put(kHexDigits[b >> 4]);
    put(kHexDigits[b & 0x0F]);
  }
  // Pushed even when empty: 32 bytes from start 0 give one full line and one empty line.
  lines.push_back(std::move(line));
  return lines;
}

Reception Receive(Line& line, std::array<std::uint8_t, kRxBufSize>& rx_buf,
                  std::array<char, kRxHexSize>& rx_hex) {
  const Result<std::size_t> read =
      line.Read(rx_buf, std::chrono::milliseconds(kCommTimeouts.read_constant_ms));
  if (!read) return {ReceiveOutcome::kFailed, 0, 0, read.error};
  if (read.value == 0) return {ReceiveOutcome::kNothing, 0};
  StoreRxHex(std::span(rx_buf.data(), read.value), rx_hex);
  return {ReceiveOutcome::kReceived, read.value};
}

Reception Receive(Line& line, PendingInput& pending, std::array<std::uint8_t, kRxBufSize>& rx_buf,
                  std::array<char, kRxHexSize>& rx_hex) {
  // Taken before the pending bytes are fetched, so that step counts against the time-out too.
  const auto started = std::chrono::steady_clock::now();
  const std::size_t ahead = pending.Take(rx_buf);
  // A failure the taking saw is the port's: its own read reports it afresh.
  if (ahead == 0) pending.TakeFailure();
  std::size_t count = ahead;
  if (count < rx_buf.size()) {
    const auto timeout = std::chrono::milliseconds(kCommTimeouts.read_constant_ms);
    // Rounding up keeps a remainder such as 0.4 ms as 1 ms instead of 0, and the lower bound stops
    // a passed deadline from giving a negative time-out.
    const auto left = std::max(std::chrono::milliseconds(0),
                               std::chrono::ceil<std::chrono::milliseconds>(
                                   started + timeout - std::chrono::steady_clock::now()));
    const Result<std::size_t> read = line.Read(std::span(rx_buf).subspan(count), left);
    // Bytes taken ahead are a reception even when the port fails now; the
    // next read reports the failure.
    if (!read && count == 0) return {ReceiveOutcome::kFailed, 0, 0, read.error};
    count += read ? read.value : 0;
  }
  if (count == 0) return {ReceiveOutcome::kNothing, 0};
  StoreRxHex(std::span(rx_buf.data(), count), rx_hex);
  return {ReceiveOutcome::kReceived, count};
}

Reception TakeReception(PendingInput& pending, std::array<std::uint8_t, kRxBufSize>& rx_buf,
                        std::array<char, kRxHexSize>& rx_hex) {
  const std::size_t count = pending.Take(rx_buf);
  const int error = pending.Failure();
  // The failure is taken only when no bytes came, so one that stands behind pending bytes is left
  // for a later call.
  if (count == 0)
    return {pending.TakeFailure() ? ReceiveOutcome::kFailed : ReceiveOutcome::kNothing, 0, 0,
            error};
  StoreRxHex(std::span(rx_buf.data(), count), rx_hex);
  return {ReceiveOutcome::kReceived, count};
}

std::string ReceptionStatus(const Reception& reception) {
  std::string text;
  switch (reception.outcome) {
    case ReceiveOutcome::kFailed:
      text = "ReadFile failed";
      break;
    case ReceiveOutcome::kNothing:
      text = "Zero bytes read";
      break;
    case ReceiveOutcome::kReceived:
      text = IntToStr(static_cast<std::int64_t>(reception.count)) + " bytes read";
      break;
  }
  // The receiving functions here leave overruns at 0, so this part appears only once a caller has
  // filled it in.
  if (reception.overruns > 0)
    text +=
        "; input lost: " + IntToStr(static_cast<std::int64_t>(reception.overruns)) + " overruns";
  return text;
}

std::string IntervalSetText(int milliseconds) {
  return "Acquisition interval " + IntToStr(milliseconds) + " ms";
}

std::string LostInputCheckLine(std::uint64_t overruns) {
  return "input lost while the answer came: " + IntToStr(static_cast<std::int64_t>(overruns)) +
         " overruns";
}

std::uint64_t LostInput::Since(Line& line) {
  const std::optional<std::uint64_t> now = line.InputLost();
  // The baseline stays as it was, so a later successful look still counts from it.
  if (!now) return 0;
  // Another port, or counters that went back (a driver that reset them):
  // what they hold now is where counting starts.
  const bool fresh = &line != line_ || !seen_ || *now < *seen_;
  const std::uint64_t lost = fresh ? 0 : *now - *seen_;
  line_ = &line;
  seen_ = now;
  return lost;
}

void LostInput::Restart(Line& line) {
  line_ = &line;
  // Without counters this stores no baseline, and the first count Since gets then yields 0.
  seen_ = line.InputLost();
}

}  // namespace brunsvoll
