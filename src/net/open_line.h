// A port by its name, whatever its kind: the name's scheme picks it.
// "rfc2217://HOST:PORT" and "socket://HOST:PORT" are ports on the network
// (address.h); a name without a scheme is a local port, opened exactly as
// given (connect.h).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/line_settings.h"
#include "net/address.h"
#include "net/rfc2217_line.h"
#include "net/tcp.h"
#include "serial/connect.h"
#include "serial/line.h"
#include "serial/port.h"

namespace brunsvoll {

// The steps of opening a network port.
enum class NetStep {
  kName,      // the name is not a network port's
  kResolve,   // the host has no address
  kConnect,   // the server took no connection
  kComPort,   // the server did not set up the COM port option
  kSettings,  // the server did not take a setting
};

// The line, or why it did not open. Nothing is left open by a failure.
struct LineOpening {
  bool opened = false;
  std::unique_ptr<Line> line;  // when opened, until its taker moves it out
  // A local port: the step of "Connect" that failed, and its reason.
  ConnectResult local;
  // A network port: the step that failed and its reasons.
  std::optional<NetStep> net;
  std::optional<NetAddress> address;
  std::string name_error;  // kName: what is wrong with the name
  int error = 0;           // kConnect and kComPort: the errno
  int resolve_error = 0;   // kResolve: getaddrinfo's code
  ComPortFault com_port = ComPortFault::kNone;
  std::optional<SettingRefusal> refusal;  // kSettings
};

// Opens `name` with the line settings `line`; local ports go through
// `ports`. A network port waits at most kNetConnectTimeout for the
// connection and kNetAnswerTimeout for the server's answers.
LineOpening OpenLine(PortLayer& ports, const std::string& name, const LineSettings& line);

// The message box's text of a failed opening, and its secondary text.
std::string OpenFailureText(const LineOpening& opening);
std::string OpenFailureDetail(const LineOpening& opening, const std::string& name);

// The message texts of a network port's failures.
inline constexpr char kNetNameErrorText[] = "Not a network port name";
inline constexpr char kNetConnectErrorText[] = "Failure to connect to the serial server";
inline constexpr char kNetComPortErrorText[] = "The serial server did not take the port";

}  // namespace brunsvoll
