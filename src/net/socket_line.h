// The lines of network ports. Both run over one TCP connection to a serial
// server, opened by OpenLine (open_line.h) and closed by their destructor;
// neither keeps a count of lost input (a server has no driver counters to
// offer). A read of 0 bytes from the socket is the server's close, a
// failure of the line (kClosedByPeer).
//
// SocketLine (socket://): the bytes as they are; the line's settings are the
// server's own and cannot be set over a raw connection.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "net/address.h"
#include "serial/line.h"

namespace brunsvoll {

// What both kinds share: the connection, its name, and how its loss is said.
class NetLine : public Line {
 public:
  NetLine(int fd, NetAddress address);
  ~NetLine() override;
  NetLine(const NetLine&) = delete;
  NetLine& operator=(const NetLine&) = delete;

  std::optional<std::uint64_t> InputLost() override { return std::nullopt; }
  int WaitFd() const override { return fd_; }
  bool IsSame(const std::string& name) const override;
  std::string LossText(int error) const override;
  bool OnNetwork() const override { return true; }
  std::chrono::milliseconds RoundTrip() const override;

  const NetAddress& address() const { return address_; }

 protected:
  const int fd_;
  const NetAddress address_;
};

class SocketLine final : public NetLine {
 public:
  using NetLine::NetLine;
  Result<std::size_t> Read(std::span<std::uint8_t> into,
                           std::chrono::milliseconds timeout) override;
  Result<std::size_t> Write(std::span<const std::uint8_t> data,
                            std::chrono::milliseconds timeout) override;
  std::optional<LineSettings> Settings() const override { return std::nullopt; }
  ApplyResult Apply(const LineSettings& line) override;
  std::string ApplyFailureDetail(const ApplyResult& result,
                                 const LineSettings& asked) const override;
};

// The text that says a raw socket's settings are the server's:
// "socket://lab-pi:4002 carries the server's line settings: 115200 8N1
// cannot be set over a raw TCP port (rfc2217:// sets them)".
std::string RawSettingsText(const NetAddress& address, const LineSettings& asked);

}  // namespace brunsvoll
