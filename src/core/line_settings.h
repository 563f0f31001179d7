// The serial line's settings as the user chooses them in "Port settings":
// rate, data bits, parity, stop bits and flow control. Plain values; the
// serial port layer turns them into a terminal's settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brunsvoll {

enum class Parity { kNone, kOdd, kEven };
enum class FlowControl { kNone, kRtsCts, kXonXoff };

// The start values are what "Connect" has always set: 19200 baud, 8 data
// bits, no parity, 1 stop bit, no flow control.
struct LineSettings {
  std::uint32_t baud = 19200;
  int data_bits = 8;
  Parity parity = Parity::kNone;
  int stop_bits = 1;
  FlowControl flow = FlowControl::kNone;
  bool operator==(const LineSettings&) const = default;
};

// The rates the dialog offers in its list.
inline constexpr std::uint32_t kStandardBauds[] = {1200,  2400,   4800,   9600,   19200, 38400,
                                                   57600, 115200, 230400, 460800, 921600};
// A rate typed freely must lie in the span of the kernel's own rate table;
// whether the port takes it is up to its driver.
inline constexpr std::uint32_t kMinBaud = 50;
inline constexpr std::uint32_t kMaxBaud = 4000000;

// A rate as typed: decimal digits only, from kMinBaud to kMaxBaud.
std::optional<std::uint32_t> ParseBaud(std::string_view text);

// Whether every field holds a value the dialog offers.
bool IsValid(const LineSettings& settings);

// For messages: "19200 baud, 8 data bits, no parity, 1 stop bit, no flow
// control".
std::string DescribeLineSettings(const LineSettings& settings);

// Short, as serial programs show a line: "19200 8N1", with the flow control
// after it when there is one ("115200 7E2 RTS/CTS", "9600 8N1 XON/XOFF").
std::string ShortLineSettings(const LineSettings& settings);

// What the window shows of its connection: "COM7 · 19200 8N1" for the port
// `name` open at `settings`, or kNoPortOpenText.
std::string OpenPortText(std::string_view name, const LineSettings& settings);
inline constexpr char kNoPortOpenText[] = "no port open";

// The batch driver's form: "baud=19200 data=8 parity=none stop=1 flow=none".
std::string LineSettingsWords(const LineSettings& settings);
// Applies words of that form (any of them, in any order, separated by single
// blanks) to `settings`. On a word that does not fit, returns false with the
// reason in `error`, and `settings` unchanged.
bool ApplyLineSettingsWords(std::string_view words, LineSettings& settings, std::string& error);

}  // namespace brunsvoll
