// A port layer for the failures a pseudo-terminal cannot give: the real POSIX
// layer, except that the step set in `fail` fails (once, each time it is
// set). Every descriptor opened and closed is recorded. For tests that link
// brunsvoll_serial.
#pragma once

#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "serial/connect.h"
#include "serial/port.h"

namespace brunsvoll::testing {

class FailingPorts final : public PortLayer {
 public:
  std::optional<ConnectStep> fail;
  int fail_errno = 0;  // the reason a failed open gives (0: none)
  std::multiset<int> opened, closed;

  int Open(const std::string& name) override {
    if (Fails(ConnectStep::kOpen)) {
      errno = fail_errno;
      return -1;
    }
    const int fd = PortLayer::Open(name);
    if (fd >= 0) opened.insert(fd);
    return fd;
  }
  bool SetNonBlocking(int fd) override {
    return !Fails(ConnectStep::kNonBlocking) && PortLayer::SetNonBlocking(fd);
  }
  bool GetSettings(int fd, termios& s) override {
    return !Fails(ConnectStep::kGetSettings) && PortLayer::GetSettings(fd, s);
  }
  bool BuildSettings(termios& s, const LineSettings& line) override {
    return !Fails(ConnectStep::kBuildMode) && PortLayer::BuildSettings(s, line);
  }
  bool SetSettings(int fd, const termios& s) override {
    return !Fails(ConnectStep::kSetSettings) && PortLayer::SetSettings(fd, s);
  }
  bool CheckTimeouts(int fd, const CommTimeouts& t) override {
    return !Fails(ConnectStep::kTimeoutCheck) && PortLayer::CheckTimeouts(fd, t);
  }
  void Close(int fd) override {
    closed.insert(fd);
    PortLayer::Close(fd);
  }

 private:
  bool Fails(ConnectStep step) {
    if (fail != step) return false;
    fail.reset();
    return true;
  }
};

// Every step of "Connect" with the message its failure shows.
inline constexpr struct {
  const char* name;
  ConnectStep step;
  const char* text;
} kConnectSteps[] = {
    {"the open fails", ConnectStep::kOpen, "Failure to open COM port"},
    {"readying the descriptor fails", ConnectStep::kNonBlocking, "SetupComm() failed"},
    {"reading the settings fails", ConnectStep::kGetSettings, "GetCommState() failed"},
    {"building the line mode fails", ConnectStep::kBuildMode, "BuildCommDCB() failed"},
    {"applying the settings fails", ConnectStep::kSetSettings, "SetCommState() failed"},
    {"the timeout check fails", ConnectStep::kTimeoutCheck, "SetCommTimeouts() failed"},
};

}  // namespace brunsvoll::testing
