// Network port names: what each form gives, and a clear reason for every
// name that is not one, before any connection is tried.
#include "net/address.h"

#include <gtest/gtest.h>

namespace brunsvoll::testing {
namespace {

TEST(NetNames, EachFormGivesItsKindHostAndPort) {
  // `host` is the bare host, without the brackets of an IPv6 address and with letter case and zone
  // kept. `server` is what ServerText builds from host and port again, so the brackets return and
  // the port loses its leading zero: "04001" is read as decimal 4001.
  const struct {
    const char* name;
    NetKind kind;
    const char* host;
    std::uint16_t port;
    const char* server;
  } cases[] = {
      {"rfc2217://lab-pi:4001", NetKind::kRfc2217, "lab-pi", 4001, "lab-pi:4001"},
      {"socket://127.0.0.1:1", NetKind::kSocket, "127.0.0.1", 1, "127.0.0.1:1"},
      {"rfc2217://[::1]:65535", NetKind::kRfc2217, "::1", 65535, "[::1]:65535"},
      {"rfc2217://Lab-PI.example.org:04001", NetKind::kRfc2217, "Lab-PI.example.org", 4001,
       "Lab-PI.example.org:4001"},
      {"socket://[fe80::1%eth0]:7302", NetKind::kSocket, "fe80::1%eth0", 7302,
       "[fe80::1%eth0]:7302"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto a = ParseNetName(c.name, error);
    // A failed parse stops the test here, because the checks below look into the result.
    ASSERT_TRUE(a) << c.name << ": " << error;
    EXPECT_EQ(a->kind, c.kind) << c.name;
    EXPECT_EQ(a->host, c.host) << c.name;
    EXPECT_EQ(a->port, c.port) << c.name;
    EXPECT_EQ(ServerText(*a), c.server) << c.name;
    EXPECT_TRUE(HasScheme(c.name));
  }
}

TEST(NetNames, ANameThatIsNoneIsRefusedWithItsReason) {
  // The whole message is compared, as it has to quote what was typed. 65536 is one past the
  // largest port, and "4001x" must not pass as 4001. In "::1:4001" the last colon could belong to
  // the address or the port, so the reason shows the bracketed form.
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"rfc2217://lab-pi", "rfc2217://lab-pi names no port number: write HOST:PORT"},
      {"rfc2217://lab-pi:0", "the port number \"0\" is not from 1 to 65535"},
      {"rfc2217://lab-pi:65536", "the port number \"65536\" is not from 1 to 65535"},
      {"rfc2217://lab-pi:4001x", "the port number \"4001x\" is not from 1 to 65535"},
      {"rfc2217://lab-pi:", "the port number \"\" is not from 1 to 65535"},
      {"socket://:4001", "socket://:4001 names no host"},
      {"socket://lab pi:4001", "\"lab pi\" is not a host name or an address"},
      {"socket://::1:4001", "an IPv6 address goes in brackets: socket://[::1]:4001"},
      {"socket://[::1:4001", "the IPv6 address in socket://[::1:4001 has no closing bracket"},
      {"socket://[::1]4001", "socket://[::1]4001 names no port number: write [ADDRESS]:PORT"},
      {"socket://[lab-pi]:4001", "\"lab-pi\" in brackets is not an IPv6 address"},
      {"telnet://lab-pi:23",
       "the kind of port \"telnet://\" is not known: a network port is rfc2217://HOST:PORT or "
       "socket://HOST:PORT"},
  };
  for (const auto& c : cases) {
    // A fresh string for each name, so that a message left from the case before cannot satisfy the
    // check.
    std::string error;
    EXPECT_FALSE(ParseNetName(c.name, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(NetNames, LocalNamesHaveNoScheme) {
  // A colon alone makes no scheme, as "./board:1" shows. Neither does "://" with nothing in front
  // of it, nor a word that starts with a digit, since a URL scheme begins with a letter.
  for (const char* name : {"COM7", "/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_x-if00-port0",
                           "./board:1", "://x", "1x://y", ""})
    EXPECT_FALSE(HasScheme(name)) << name;
}

}  // namespace
}  // namespace brunsvoll::testing
