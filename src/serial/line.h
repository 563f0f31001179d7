// A line to the board: what every handler, the acquisition's taking and the
// campaign read from and write to, whatever kind of port it runs through (a
// local terminal here, a serial server on the network in src/net).
//
// A Line is open from its making to its destruction, which closes it. Its
// transfers keep the contract of the port layer's (serial/port.h): a read
// ends when `into` is full or `timeout` has passed since the call, a write
// when all of `data` is taken or at the deadline; every wait goes through
// the thread's installed port wait, so that a window stays alive. Bytes that
// came before a failure are a read's result, and the next read reports the
// failure.
//
// One thread reads at a time and one thread writes at a time; a read and a
// write may run at once (acquisition takes input while "Send" writes).
// Apply runs only while no read does (the caller pauses its taking).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/line_settings.h"
#include "core/result.h"

namespace brunsvoll {

// The message box of settings an open port refused.
inline constexpr char kPortSettingsRefusedText[] = "Port settings refused";

// The step of "Port settings" that refused.
enum class ApplyStep {
  kRead,   // the port's settings could not be read
  kBuild,  // the settings cannot be given to a port at all
  kWrite,  // the port did not take them
};

struct ApplyResult {
  int error = 0;  // 0: applied; else the refusing step's errno, or kNoReason
  ApplyStep failed = ApplyStep::kRead;
  LineSettings kept{};                      // what the port keeps, after kWrite
  std::optional<LineSettings> read_back{};  // what it carried after the refused write, if known
};

class Line {
 public:
  virtual ~Line() = default;

  virtual Result<std::size_t> Read(std::span<std::uint8_t> into,
                                   std::chrono::milliseconds timeout) = 0;
  virtual Result<std::size_t> Write(std::span<const std::uint8_t> data,
                                    std::chrono::milliseconds timeout) = 0;
  // The input the line's driver has lost since it was opened; nothing for a
  // line that keeps no such count.
  virtual std::optional<std::uint64_t> InputLost() = 0;
  // The settings the line carries now; nothing for a line whose settings
  // are not this program's to know (a raw connection to a serial server).
  virtual std::optional<LineSettings> Settings() const = 0;
  // "Port settings" on the open line: applied, or refused with the line
  // keeping the settings it had.
  virtual ApplyResult Apply(const LineSettings& line) = 0;
  // The secondary text of "Port settings refused" when `asked` was refused.
  virtual std::string ApplyFailureDetail(const ApplyResult& result,
                                         const LineSettings& asked) const = 0;
  // The descriptor that becomes readable when the line has input (for
  // poll() and a window's socket notifier); -1 for a line with none.
  virtual int WaitFd() const = 0;
  // Whether `name` names this very line (by any of its names).
  virtual bool IsSame(const std::string& name) const = 0;
  // How the failure `error` of a read or a write of this line is said in
  // the status line, or "" where the line's own messages say all.
  virtual std::string LossText(int error) const = 0;
  // Whether the line runs through a serial server on the network, whose
  // losses have words of their own.
  virtual bool OnNetwork() const = 0;
  // What the line adds to the time an answer takes to come back: nothing
  // for a local port, the connection's round trip for a network one.
  virtual std::chrono::milliseconds RoundTrip() const = 0;
};

// The line of no port: every transfer fails (EBADF), as a read or a write of
// a port that is not open does, and it has no settings of its own.
class NoLine final : public Line {
 public:
  Result<std::size_t> Read(std::span<std::uint8_t>, std::chrono::milliseconds) override;
  Result<std::size_t> Write(std::span<const std::uint8_t>, std::chrono::milliseconds) override;
  std::optional<std::uint64_t> InputLost() override { return std::nullopt; }
  std::optional<LineSettings> Settings() const override { return std::nullopt; }
  ApplyResult Apply(const LineSettings&) override;
  std::string ApplyFailureDetail(const ApplyResult&, const LineSettings&) const override;
  int WaitFd() const override { return -1; }
  bool IsSame(const std::string&) const override { return false; }
  std::string LossText(int) const override { return {}; }
  bool OnNetwork() const override { return false; }
  std::chrono::milliseconds RoundTrip() const override { return {}; }
};

// The process's one line of no port.
Line& NoPort();

}  // namespace brunsvoll
