// The line of a local serial port: a terminal descriptor opened by
// "Connect" (connect.h), its transfers and settings through a port layer,
// so that the tests' port layers fail or count what a pseudo-terminal
// cannot.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "serial/connect.h"
#include "serial/line.h"
#include "serial/port.h"

namespace brunsvoll {

class TtyLine final : public Line {
 public:
  // Takes over `fd`, set up with `settings`; closes it through `ports`.
  TtyLine(PortLayer& ports, int fd, const termios& settings);
  ~TtyLine() override;
  TtyLine(const TtyLine&) = delete;
  TtyLine& operator=(const TtyLine&) = delete;

  Result<std::size_t> Read(std::span<std::uint8_t> into,
                           std::chrono::milliseconds timeout) override;
  Result<std::size_t> Write(std::span<const std::uint8_t> data,
                            std::chrono::milliseconds timeout) override;
  std::optional<std::uint64_t> InputLost() override;
  std::optional<LineSettings> Settings() const override;
  ApplyResult Apply(const LineSettings& line) override;
  std::string ApplyFailureDetail(const ApplyResult& result,
                                 const LineSettings& asked) const override;
  int WaitFd() const override { return fd_; }
  bool IsSame(const std::string& name) const override;
  std::string LossText(int) const override { return {}; }
  bool OnNetwork() const override { return false; }
  std::chrono::milliseconds RoundTrip() const override { return {}; }

  // The terminal's settings as "Connect" or "Port settings" last wrote them.
  const termios& Dcb() const { return dcb_; }

 private:
  PortLayer& ports_;
  const int fd_;
  termios dcb_;
};

// "Connect" of the local port `name` (exactly as given) with `line`: the
// steps of Connect (connect.h) on a descriptor of its own. The line, or the
// step that failed with nothing left open.
struct TtyOpening {
  std::unique_ptr<TtyLine> line;
  ConnectResult result;
};
TtyOpening OpenTtyLine(PortLayer& ports, const std::string& name, const LineSettings& line);

}  // namespace brunsvoll
