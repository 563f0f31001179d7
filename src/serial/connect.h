// "Connect": opening the port with the line settings and time-outs.
#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "serial/port.h"

namespace brunsvoll {

// The steps of "Connect", each with the message its failure shows.
enum class ConnectStep {
  kOpen,          // "Failure to open COM port"
  kNonBlocking,   // "SetupComm() failed": readying the descriptor stands for sizing queues
  kGetSettings,   // "GetCommState() failed"
  kBuildMode,     // "BuildCommDCB() failed"
  kSetSettings,   // "SetCommState() failed"
  kTimeoutCheck,  // "SetCommTimeouts() failed": checking the time-outs stands for setting them
};
const char* ConnectFailureText(ConnectStep step);

// Opens the port `name` (exactly as given) and sets it up. Returns the step
// that failed, or nothing when the port is connected.
//
// The new port is set up on a descriptor of its own; `com_handle` and
// `com_dcb` change only when every step has succeeded. Then a port that was
// open before is closed and the new one takes its place. A failure closes
// what this call opened and leaves an earlier connection as it was, so a
// connection is never lost to a failed one, and a port is never left held
// by a failed attempt.
std::optional<ConnectStep> Connect(PortLayer& ports, const std::string& name, int& com_handle,
                                   termios& com_dcb);

}  // namespace brunsvoll
