// The names of ports on the network, as serial tools write them:
// "rfc2217://HOST:PORT" (Telnet with the COM port option of RFC 2217) and
// "socket://HOST:PORT" (raw TCP). HOST is a name or an address, an IPv6
// address in brackets ("rfc2217://[::1]:4001"); PORT is 1 to 65535. A name
// without "SCHEME://" in front is a local port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brunsvoll {

enum class NetKind { kRfc2217, kSocket };

struct NetAddress {
  NetKind kind = NetKind::kRfc2217;
  std::string host;  // without the brackets of an IPv6 address
  std::uint16_t port = 0;
  bool operator==(const NetAddress&) const = default;
};

// Whether `name` begins with a scheme ("letters://"), and so is meant as a
// network port, well-formed or not.
bool HasScheme(std::string_view name);

// The address `name` gives, or nothing with the reason in `error` ("the
// port number 70000 is not from 1 to 65535").
std::optional<NetAddress> ParseNetName(std::string_view name, std::string& error);

// "HOST:PORT" as messages name the server ("lab-pi:4001", "[::1]:4001"),
// and the port's whole name ("rfc2217://lab-pi:4001").
std::string ServerText(const NetAddress& address);
std::string NetName(const NetAddress& address);

}  // namespace brunsvoll
