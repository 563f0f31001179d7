/*
 * Holds what both network lines share, and the raw TCP line itself. NetLine owns the connected
 * socket from construction to destruction, compares port names and words the loss of the
 * connection. SocketLine passes bytes unchanged between the caller and the socket under a
 * deadline, and turns down every change of settings with a text saying that they are the server's.
 */
#include "net/socket_line.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "core/failure_reasons.h"
#include "net/tcp.h"

namespace brunsvoll {
namespace {

using Clock = std::chrono::steady_clock;

// Hosts are compared as text without regard to case, so "Lab-Pi" matches "lab-pi", but a name does
// not match its own address. The casts matter because tolower is undefined for negative char
// values.
bool SameHost(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

NetLine::NetLine(int fd, NetAddress address) : fd_(fd), address_(std::move(address)) {}

NetLine::~NetLine() { ::close(fd_); }

bool NetLine::IsSame(const std::string& name) const {
  std::string error;
  const std::optional<NetAddress> other = ParseNetName(name, error);
  return other && other->kind == address_.kind && other->port == address_.port &&
         SameHost(other->host, address_.host);
}

std::string NetLine::LossText(int error) const {
  const std::string server = ServerText(address_);
  switch (error) {
    case kClosedByPeer:
      return "the connection to " + server + " was closed by the server";
    case ECONNRESET:
      return "the connection to " + server + " was reset by the server";
    case ETIMEDOUT:
      return "the connection to " + server + " timed out: the server no longer answers";
    case EPIPE:
      return "the connection to " + server + " was closed";
    default:
      return "the connection to " + server + " failed: " + SystemReason(error);
  }
}

std::chrono::milliseconds NetLine::RoundTrip() const { return MeasuredRoundTrip(fd_); }

Result<std::size_t> SocketLine::Read(std::span<std::uint8_t> into,
                                     std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::size_t got = 0;
  while (got < into.size()) {
    const Result<std::size_t> r = ReceiveSome(fd_, into.subspan(got), deadline);
    // Bytes read before a failure are returned as a success; the error is left for the next call.
    if (!r) return {got > 0 ? 0 : r.error, got};
    if (r.value == 0) break;
    got += r.value;
    if (Clock::now() >= deadline) break;
  }
  return {0, got};
}

Result<std::size_t> SocketLine::Write(std::span<const std::uint8_t> data,
                                      std::chrono::milliseconds timeout) {
  return SendAll(fd_, data, Clock::now() + timeout);
}

ApplyResult SocketLine::Apply(const LineSettings& line) {
  // Nothing is sent. The result repeats the asked settings, as the server's own are unknown here.
  return {EOPNOTSUPP, ApplyStep::kBuild, line};
}

std::string SocketLine::ApplyFailureDetail(const ApplyResult&, const LineSettings& asked) const {
  return RawSettingsText(address_, asked) + ".";
}

std::string RawSettingsText(const NetAddress& address, const LineSettings& asked) {
  return NetName(address) + " carries the server's line settings: " + ShortLineSettings(asked) +
         " cannot be set over a raw TCP port (rfc2217:// sets them)";
}

}  // namespace brunsvoll
