#include "serial/connect.h"

namespace brunsvoll {

const char* ConnectFailureText(ConnectStep step) {
  switch (step) {
    case ConnectStep::kOpen:
      return "Failure to open COM port";
    case ConnectStep::kNonBlocking:
      return "SetupComm() failed";
    case ConnectStep::kGetSettings:
      return "GetCommState() failed";
    case ConnectStep::kBuildMode:
      return "BuildCommDCB() failed";
    case ConnectStep::kSetSettings:
      return "SetCommState() failed";
    case ConnectStep::kTimeoutCheck:
      return "SetCommTimeouts() failed";
  }
  return "";
}

std::optional<ConnectStep> Connect(PortLayer& ports, const std::string& name, int& com_handle,
                                   termios& com_dcb) {
  const int fd = ports.Open(name);
  if (fd < 0) return ConnectStep::kOpen;
  const auto failed = [&](ConnectStep step) {
    ports.Close(fd);
    return step;
  };
  // Where a serial driver would size its queues, the descriptor is made
  // non-blocking; a failure shows the queue step's message.
  if (!ports.SetNonBlocking(fd)) return failed(ConnectStep::kNonBlocking);
  termios settings{};
  if (!ports.GetSettings(fd, settings)) return failed(ConnectStep::kGetSettings);
  if (!ports.BuildSettings(settings)) return failed(ConnectStep::kBuildMode);
  if (!ports.SetSettings(fd, settings)) return failed(ConnectStep::kSetSettings);
  // The transfers keep their own deadlines: the time-outs are checked, not
  // set, and a failure shows the time-out step's message.
  if (!ports.CheckTimeouts(fd, kCommTimeouts)) return failed(ConnectStep::kTimeoutCheck);
  if (com_handle >= 0) ports.Close(com_handle);
  com_handle = fd;
  com_dcb = settings;
  return std::nullopt;
}

}  // namespace brunsvoll
