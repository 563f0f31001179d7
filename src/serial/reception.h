// "Receive" and every tick of the acquisition timer: one read from the port,
// its hex text in rx_hex, and its hex-dump listing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/sizes.h"
#include "serial/line.h"
#include "serial/pending_input.h"

namespace brunsvoll {

// Writes the hex text of `bytes` (two upper-case digits per byte, high nibble
// first) into `rx_hex` from position 0, as far as it reaches: the text of
// the first 2048 bytes. Positions after the text keep their contents.
void StoreRxHex(std::span<const std::uint8_t> bytes, std::array<char, kRxHexSize>& rx_hex);

// The bytes of one line of the dump: 8 words of 4.
inline constexpr std::size_t kDumpLineBytes = 32;

// Where the next reception falls in the dump of the board's answer: the
// bytes received since the last transmission, counted modulo one line of the
// dump. Unlike the answer the check keeps, it is not bounded, so a board
// that keeps sending is listed on one grid for as long as it sends.
class DumpGrid {
 public:
  // A transmission: the next reception starts an answer, at the line's start.
  void Restart() { start_ = 0; }
  // A reception of `count` bytes has been listed.
  void Advance(std::size_t count) { start_ = (start_ + count % kDumpLineBytes) % kDumpLineBytes; }
  // The place in its line (0 to 31) of the next reception's first byte.
  std::size_t Start() const { return start_; }

 private:
  std::size_t start_ = 0;
};

// The listing of one read: its hex text, three spaces after every 8
// characters, a line after every 64, and the final line (possibly empty).
// Built from the bytes themselves, so a read longer than rx_hex holds is
// listed whole: (2n div 64) + 1 lines for n bytes.
//
// A read that continues an answer at the place `start` (0 to 31, from
// DumpGrid) of a line is listed on the answer's grid: its first line is
// blank up to the place where the read's first byte falls (two spaces a
// byte, three more for each word before it), so that the log stays as it was
// and every group of 8 digits is a whole word of the answer in its column;
// the rest of a word begun by the earlier read is a short group. It adds
// (2 start + 2n) div 64 + 1 lines; with `start` 0 it is the listing above.
std::vector<std::string> ReceptionListing(std::span<const std::uint8_t> bytes,
                                          std::size_t start = 0);

enum class ReceiveOutcome {
  kFailed,    // "ReadFile failed"
  kNothing,   // "Zero bytes read"
  kReceived,  // "N bytes read": rx_buf and rx_hex hold the read
};
struct Reception {
  ReceiveOutcome outcome = ReceiveOutcome::kFailed;
  std::size_t count = 0;
  std::uint64_t overruns = 0;  // input the port's driver lost since the last reception
  int error = 0;               // kFailed: the failed read's errno
};

// Reads up to 4096 bytes into `rx_buf` with the port's read time-out and, when
// bytes came, stores their hex text in `rx_hex`.
Reception Receive(Line& line, std::array<std::uint8_t, kRxBufSize>& rx_buf,
                  std::array<char, kRxHexSize>& rx_hex);
// The same read when acquisition has taken input ahead: the pending bytes
// come first, as the kernel's queue would give them, and the port is read
// for the rest with what is left of the time-out. `pending` must not be
// taking meanwhile.
Reception Receive(Line& line, PendingInput& pending, std::array<std::uint8_t, kRxBufSize>& rx_buf,
                  std::array<char, kRxHexSize>& rx_hex);
// One read of an acquisition tick: up to 4096 of the pending bytes, with no
// wait; "Zero bytes read" when none are pending, "ReadFile failed" when the
// taking ended at a failure of the port with nothing left.
Reception TakeReception(PendingInput& pending, std::array<std::uint8_t, kRxBufSize>& rx_buf,
                        std::array<char, kRxHexSize>& rx_hex);

// "N bytes read", "Zero bytes read" or "ReadFile failed"; followed by
// "; input lost: K overruns" when the port's driver counted lost input.
std::string ReceptionStatus(const Reception& reception);

// The acquisition interval: the time between two ticks of "Start Acq", 1000
// ms at start, and the texts of its entry dialog.
inline constexpr int kStartInterval = 1000;
inline constexpr int kMinInterval = 20;
inline constexpr int kMaxInterval = 1000;
inline constexpr char kIntervalCaption[] = "Acquisition interval";
inline constexpr char kIntervalPrompt[] =
    "Milliseconds from one read of \"Start Acq\" to the next (20 to 1000):";
inline constexpr char kIntervalErrorText[] = "Acquisition interval must be from 20 to 1000 ms";
// The status line after the interval has been set: "Acquisition interval 20 ms".
std::string IntervalSetText(int milliseconds);
// The check's line for an answer during which the port lost input.
std::string LostInputCheckLine(std::uint64_t overruns);

// The port's lost input between receptions, from its driver's counters: what
// they grew by since the last look. Nothing is counted for a port without
// them, and the counts a port had when it was first looked at (or when
// another port took its place) are its starting point.
class LostInput {
 public:
  std::uint64_t Since(Line& line);
  // Takes the counts of `line` as they stand now as the starting point.
  void Restart(Line& line);

 private:
  const Line* line_ = nullptr;
  std::optional<std::uint64_t> seen_;
};

}  // namespace brunsvoll
