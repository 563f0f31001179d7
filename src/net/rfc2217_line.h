// The line of an rfc2217:// port: Telnet (telnet.h) with the COM port
// option of RFC 2217, through which the line's settings are sent to the
// server and its answers checked.
//
// Settings: rate (SET-BAUDRATE), data bits (SET-DATASIZE), parity
// (SET-PARITY), stop bits (SET-STOPSIZE) and flow control (SET-CONTROL with
// 1, 2 or 3) are sent together, and each must come back as asked within
// kNetAnswerTimeout: a server that answers another value refuses the
// setting ("the server lab-pi:4001 kept 19200 baud; 115200 asked"). The
// modem lines (DTR, RTS) are never set: a server in front of a
// pseudo-terminal never answers that. The server's notifications (line and
// modem state) and its flow-control suspend/resume are read and ignored; a
// request for this end's signature is answered.
//
// Reads take from the socket no more bytes than the caller's span holds, so
// that no decoded byte waits where poll() cannot see it; only while Connect
// or "Port settings" wait for the server's answers are data bytes kept
// aside (at most kHeldLimit), to come first in the next read.
#pragma once

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "net/socket_line.h"
#include "net/telnet.h"

namespace brunsvoll {

// How long Connect and "Port settings" wait for the server's answers.
inline constexpr std::chrono::milliseconds kNetAnswerTimeout{3000};
inline constexpr std::size_t kHeldLimit = 65536;

enum class ComSetting { kBaud, kDataBits, kParity, kStopBits, kFlow };

// A setting the server did not take: what it reported beside what was asked
// (RFC 2217's values: parity 1 none, 2 odd, 3 even, 4 mark, 5 space; stop
// bits 1, 2, or 3 for 1.5; flow 1 none, 2 XON/XOFF, 3 RTS/CTS).
struct SettingRefusal {
  ComSetting setting = ComSetting::kBaud;
  std::uint32_t reported = 0;
  std::uint32_t asked = 0;
};

// "the server lab-pi:4001 kept 19200 baud; 115200 asked".
std::string RefusalText(const NetAddress& address, const SettingRefusal& refusal);

// Why the COM port option could not be set up.
enum class ComPortFault {
  kNone,
  kRefused,     // the server refused the option (DONT COM-PORT-OPTION)
  kNoAnswer,    // it did not answer the option or a setting in time
  kProtocol,    // it broke the Telnet protocol (a subnegotiation too long)
  kConnection,  // the connection failed meanwhile (`error`)
  kSetting,     // it answered a setting with another value (`refusal`)
};

class Rfc2217Line final : public NetLine, private telnet::Events {
 public:
  Rfc2217Line(int fd, NetAddress address);

  // Offers the options and sends `line`, checking the answers; on failure
  // the fault, with the connection's error or the refused setting.
  ComPortFault Start(const LineSettings& line, int& error, std::optional<SettingRefusal>& refusal);

  Result<std::size_t> Read(std::span<std::uint8_t> into,
                           std::chrono::milliseconds timeout) override;
  Result<std::size_t> Write(std::span<const std::uint8_t> data,
                            std::chrono::milliseconds timeout) override;
  std::optional<LineSettings> Settings() const override { return settings_; }
  ApplyResult Apply(const LineSettings& line) override;
  std::string ApplyFailureDetail(const ApplyResult& result,
                                 const LineSettings& asked) const override;
  std::string LossText(int error) const override;
  std::chrono::milliseconds RoundTrip() const override;

 private:
  void ComPort(std::uint8_t command, std::span<const std::uint8_t> value) override;
  // Decodes `wire` in place, answers what it asks, and gives the data count.
  std::size_t Take(std::span<std::uint8_t> wire);
  // Sends the answers the decoder made, as far as the socket takes them now.
  void FlushReplies();
  // Reads (keeping data aside) until `done` or `deadline`; the fault.
  template <class Done>
  ComPortFault Await(Done done, std::chrono::steady_clock::time_point deadline, int& error);
  // Sends the five settings and checks the answers.
  ComPortFault Send(const LineSettings& line, int& error, std::optional<SettingRefusal>& refusal);

  telnet::Decoder decoder_;  // the reader's
  std::vector<std::uint8_t> replies_;
  std::array<std::optional<std::vector<std::uint8_t>>, 13> answers_;  // by command - 100
  std::vector<std::uint8_t> held_;
  std::size_t held_at_ = 0;
  std::mutex write_mutex_;          // one write to the socket at a time
  std::vector<std::uint8_t> owed_;  // wire bytes that must go before any other
  std::vector<std::uint8_t> wire_;  // the writer's escaped data
  std::optional<LineSettings> settings_;
  std::optional<SettingRefusal> refusal_;  // of the last Apply
  bool protocol_fault_ = false;
  std::chrono::milliseconds answer_time_{};
};

}  // namespace brunsvoll
