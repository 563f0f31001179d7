// Debian's ser2net run by a test, in the foreground, with a configuration
// the test writes in its own folder: each connection a loopback port
// (telnet(rfc2217) or raw tcp) in front of a serial device (the board's
// pseudo-terminal). Its ports are chosen free below the ephemeral range, so
// that they clash neither with the tests that run beside it nor with
// outgoing connections; a port found taken when ser2net starts is chosen
// anew.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tempdir.h"

namespace brunsvoll::testing {

inline constexpr char kSer2net[] = "/usr/sbin/ser2net";
bool HaveSer2net();

class Ser2net {
 public:
  struct Connection {
    bool rfc2217 = true;  // telnet(rfc2217); else raw tcp
    std::string device;
    std::string serial = "19200n81";
  };
  // Starts ser2net with `connections` and waits until it listens on every
  // port (up to five seconds, with new ports on a clash).
  Ser2net(const TempDir& dir, std::vector<Connection> connections);
  // The same with a configuration of the test's own: each "@PORT0@",
  // "@PORT1@"... in `config` becomes a free port.
  Ser2net(const TempDir& dir, const std::string& config, std::size_t ports);
  ~Ser2net() { Stop(); }
  Ser2net(const Ser2net&) = delete;
  Ser2net& operator=(const Ser2net&) = delete;

  bool Listening() const { return listening_; }
  std::uint16_t Port(std::size_t i = 0) const { return ports_.at(i); }
  // "rfc2217://127.0.0.1:PORT" or "socket://127.0.0.1:PORT".
  std::string Name(std::size_t i = 0) const;
  // Ends it (SIGTERM), which closes every connection.
  void Stop();
  // Starts it again on the same ports; whether it listens.
  bool Restart();
  // What it printed.
  std::string Output() const;

 private:
  bool Start();
  std::string Config() const;

  const TempDir& dir_;
  std::vector<Connection> connections_;
  std::string template_;
  std::vector<std::uint16_t> ports_;
  pid_t pid_ = -1;
  bool listening_ = false;
  int runs_ = 0;
};

// A loopback port free now, from 20000 to 32767.
std::uint16_t FreeLoopbackPort();

}  // namespace brunsvoll::testing
