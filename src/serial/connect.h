// "Connect": opening the port with the line settings and time-outs.
#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "core/line_settings.h"
#include "core/result.h"
#include "serial/line.h"
#include "serial/port.h"
#include "serial/terminal_owner.h"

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
// that failed, or nothing when the port is connected. A pseudo-terminal that
// is the controlling terminal of a running process (a shell's /dev/pts/4)
// is refused at the open: it is somebody's terminal, not a board.
//
// The new port is set up on a descriptor of its own; `com_handle` and
// `com_dcb` change only when every step has succeeded. Then a port that was
// open before is closed and the new one takes its place. A failure closes
// what this call opened and leaves an earlier connection as it was, so a
// connection is never lost to a failed one, and a port is never left held
// by a failed attempt.
//
// `name` naming the very port that is open (by any of its names) reopens
// it: it is closed, then opened and set up anew, so that "Connect" means the
// same for an open port as for any other. If the reopening fails, the port
// stays closed (`com_handle` is -1).
std::optional<ConnectStep> Connect(PortLayer& ports, const std::string& name, int& com_handle,
                                   termios& com_dcb);

struct ConnectResult {
  std::optional<ConnectStep> failed;  // nothing: connected
  int error = 0;                      // the failed step's errno, or kNoReason; 0 when connected
  // The open refused a pseudo-terminal that is another program's terminal:
  // that program, and the terminal's name.
  std::optional<TerminalOwner> terminal_of{};
  std::string terminal{};
};

// "Connect" with the line settings of "Port settings": the same steps, the
// settings built from `line`. With the start values it does exactly what
// the Connect above does.
ConnectResult Connect(PortLayer& ports, const std::string& name, const LineSettings& line,
                      int& com_handle, termios& com_dcb);

// Whether `name` is the terminal device that the descriptor `fd` holds
// open (by any of its names: a link, a /dev/serial/by-id name).
bool SameTerminal(const std::string& name, int fd);

// Whether `name` is a pseudo-terminal's own device name (/dev/pts/N), not a
// link to one: a name that never comes back to the same line.
bool PseudoTerminalName(const std::string& name);

// Closes the open port, if any; `com_handle` becomes -1. The port's settings
// in `com_dcb` stay, as the last ones it had.
void Disconnect(PortLayer& ports, int& com_handle);

// Why the port `name` did not open, from the errno of the open: the
// system's reason, with what to do for a port that is held ("Device or
// resource busy: another program holds the port") or refused ("Permission
// denied", with the group that owns the device).
std::string PortOpenDetail(int error, const std::string& name);

// The secondary text of a failed "Connect" to `name`, made right after it
// (`com_handle` is the port held then): why the open failed
// (PortOpenDetail, or "/dev/pts/4 is the terminal of bash (pid 1234), not a
// board"). Only a failed open says why: "" for the other steps.
std::string ConnectFailureDetail(const ConnectResult& result, const std::string& name,
                                 int com_handle);

// "Port settings" on the open port `com_handle`: its settings are read,
// `line` is applied over them, written and read back, as "Connect" does.
// Applied, `com_dcb` holds the new settings. Refused, the port gets back
// the settings it had and `com_dcb` is unchanged.
ApplyResult ApplyLineSettings(PortLayer& ports, int com_handle, const LineSettings& line,
                              termios& com_dcb);

// The secondary text of "Port settings refused" when `line` was refused.
std::string ApplyFailureDetail(const ApplyResult& result, const LineSettings& line);

}  // namespace brunsvoll
