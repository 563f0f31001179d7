/*
 * Reads network port names into a host, a port and a kind, and writes such addresses back as text.
 * ParseNetName checks the scheme, splits the host from the port and tests each; the first failure
 * puts a message for the user in `error` and returns nothing, while success leaves `error` as it
 * was. The tests judge the form of the text only, and no name is looked up.
 */
#include "net/address.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace brunsvoll {
namespace {

constexpr std::string_view kSeparator = "://";

bool SchemeChar(char c) {
  // The cast matters because the character tests of <cctype> are undefined for negative values,
  // which a plain char can hold.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// A host name's labels: letters, digits, hyphens and dots (and the
// underscores some local names carry); an IPv4 address is one too.
bool HostName(std::string_view host) {
  return !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
  });
}

// A test of characters, not a full parse: a colon is required, and letters beyond the hexadecimal
// ones pass so that a zone can follow, as in fe80::1%eth0.
bool Ipv6Text(std::string_view host) {
  return !host.empty() && host.find(':') != std::string_view::npos &&
         std::all_of(host.begin(), host.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.' ||
                  c == '%' || std::isalnum(static_cast<unsigned char>(c));
         });
}

// Texts joined piece by piece: GCC 12's -O3 warns falsely (-Wrestrict) on
// a chain of operator+ that starts with a literal.
std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view p : pieces) text.append(p);
  return text;
}

}  // namespace

bool HasScheme(std::string_view name) {
  const auto at = name.find(kSeparator);
  // A separator at 0 is refused before name[0] is read, so there is a first character to test; it
  // must be a letter.
  return at != std::string_view::npos && at > 0 &&
         std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(at), SchemeChar) &&
         std::isalpha(static_cast<unsigned char>(name[0]));
}

std::optional<NetAddress> ParseNetName(std::string_view name, std::string& error) {
  const auto at = name.find(kSeparator);
  if (!HasScheme(name)) {
    error = "not a network port name (rfc2217://HOST:PORT or socket://HOST:PORT)";
    return std::nullopt;
  }
  NetAddress address;
  // HasScheme has shown that the separator exists, so `at` is a real position here. The scheme is
  // compared exactly, so "Socket" is an unknown kind.
  const std::string_view scheme = name.substr(0, at);
  if (scheme == "rfc2217") {
    address.kind = NetKind::kRfc2217;
  } else if (scheme == "socket") {
    address.kind = NetKind::kSocket;
  } else {
    error = Join({"the kind of port \"", scheme,
                  "://\" is not known: a network port is rfc2217://HOST:PORT or "
                  "socket://HOST:PORT"});
    return std::nullopt;
  }
  std::string_view rest = name.substr(at + kSeparator.size());
  std::string_view host, port;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) {
      error = Join({"the IPv6 address in ", name, " has no closing bracket"});
      return std::nullopt;
    }
    // For "[::1]:4000" the bracket closes at 4, so the host is the three characters "::1" and
    // ":4000" remains.
    host = rest.substr(1, close - 1);
    rest = rest.substr(close + 1);
    if (!Ipv6Text(host)) {
      error = Join({"\"", host, "\" in brackets is not an IPv6 address"});
      return std::nullopt;
    }
    if (rest.empty() || rest.front() != ':') {
      error = Join({name, " names no port number: write [ADDRESS]:PORT"});
      return std::nullopt;
    }
    port = rest.substr(1);
  } else {
    // The last colon is taken so that an IPv6 address without brackets still splits: "::1:4000"
    // gives "::1" and "4000", and the message below can show the bracketed form.
    const auto colon = rest.rfind(':');
    if (colon == std::string_view::npos) {
      error = Join({name, " names no port number: write HOST:PORT"});
      return std::nullopt;
    }
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    // Tested before HostName, which would refuse the colon too but with a less helpful message.
    if (host.find(':') != std::string_view::npos) {
      error = Join({"an IPv6 address goes in brackets: ", scheme, "://[", host, "]:", port});
      return std::nullopt;
    }
    if (!HostName(host)) {
      error = host.empty() ? Join({name, " names no host"})
                           : Join({"\"", host, "\" is not a host name or an address"});
      return std::nullopt;
    }
  }
  unsigned long number = 0;
  // At most five digits keeps the number below 100000, so the sum cannot overflow; signs and
  // spaces are refused. Leading zeros pass: "00080" is port 80.
  const bool digits =
      !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      });
  if (digits)
    for (const char c : port) number = number * 10 + static_cast<unsigned long>(c - '0');
  if (!digits || number < 1 || number > 65535) {
    error = Join({"the port number \"", port, "\" is not from 1 to 65535"});
    return std::nullopt;
  }
  address.host = std::string(host);
  // The range check above makes this narrowing lossless.
  address.port = static_cast<std::uint16_t>(number);
  return address;
}

std::string ServerText(const NetAddress& a) {
  // The host is stored without brackets, so a colon in it tells that they must be put back to keep
  // the port apart.
  const bool v6 = a.host.find(':') != std::string::npos;
  const std::string port = std::to_string(a.port);
  return v6 ? Join({"[", a.host, "]:", port}) : Join({a.host, ":", port});
}

std::string NetName(const NetAddress& a) {
  return Join({a.kind == NetKind::kRfc2217 ? "rfc2217://" : "socket://", ServerText(a)});
}

}  // namespace brunsvoll
