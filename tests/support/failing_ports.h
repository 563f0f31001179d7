// A port layer for the failures a pseudo-terminal cannot give: the real POSIX
// layer, except that the step set in `fail` fails (once, each time it is
// set), with kNoReason, or with `fail_errno` for the open. Every descriptor
// opened and closed is recorded. For tests that link brunsvoll_serial.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "serial/connect.h"
#include "serial/port.h"

namespace brunsvoll::testing {

class FailingPorts final : public PortLayer {
 public:
  std::optional<ConnectStep> fail;
  int fail_errno = 0;  // the reason a failed open gives (0: none, kNoReason)
  std::multiset<int> opened, closed;

  Result<int> Open(const std::string& name) override {
    if (Fails(ConnectStep::kOpen)) return {fail_errno != 0 ? fail_errno : kNoReason, -1};
    const Result<int> fd = PortLayer::Open(name);
    if (fd) opened.insert(fd.value);
    return fd;
  }
  Result<> SetNonBlocking(int fd) override {
    if (Fails(ConnectStep::kNonBlocking)) return {kNoReason};
    return PortLayer::SetNonBlocking(fd);
  }
  Result<> GetSettings(int fd, termios& s) override {
    if (Fails(ConnectStep::kGetSettings)) return {kNoReason};
    return PortLayer::GetSettings(fd, s);
  }
  Result<> BuildSettings(termios& s, const LineSettings& line) override {
    if (Fails(ConnectStep::kBuildMode)) return {kNoReason};
    return PortLayer::BuildSettings(s, line);
  }
  Result<> SetSettings(int fd, const termios& s) override {
    if (Fails(ConnectStep::kSetSettings)) return {kNoReason};
    return PortLayer::SetSettings(fd, s);
  }
  Result<> CheckTimeouts(int fd, const CommTimeouts& t) override {
    if (Fails(ConnectStep::kTimeoutCheck)) return {kNoReason};
    return PortLayer::CheckTimeouts(fd, t);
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
