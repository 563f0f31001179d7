// TCP connections to a serial server: the name resolved and the connection
// made against one deadline, every wait through the thread's port wait (so
// that a window stays alive), and a connected socket that finds a dead peer
// by itself (keep-alive). Brunsvoll only connects; it never listens.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/result.h"
#include "net/address.h"

namespace brunsvoll {

// How long "Connect" waits for a server: the name's resolution and the
// connection together.
inline constexpr std::chrono::milliseconds kNetConnectTimeout{5000};
// The keep-alive: a quiet connection is probed after 10 s, every 5 s, and
// given up after 3 probes without an answer; data not acknowledged for 25 s
// gives it up too.
inline constexpr int kKeepIdleSeconds = 10;
inline constexpr int kKeepIntervalSeconds = 5;
inline constexpr int kKeepProbes = 3;
inline constexpr unsigned kUnacknowledgedMs = 25000;

enum class TcpStep {
  kResolve,  // the host's name has no address
  kConnect,  // no address took the connection
};

struct TcpConnection {
  int fd = -1;  // connected, non-blocking; -1 on failure
  TcpStep failed = TcpStep::kResolve;
  int error = 0;          // the errno of the failure (ETIMEDOUT at the deadline)
  int resolve_error = 0;  // getaddrinfo's own code, for kResolve
};

TcpConnection ConnectTcp(const NetAddress& address, std::chrono::steady_clock::time_point deadline);

// The reason of a failed resolution, from getaddrinfo's code.
std::string ResolveReason(int resolve_error);

// The smoothed round trip the kernel measures on `fd`.
std::chrono::milliseconds MeasuredRoundTrip(int fd);

// The error of a read that found the connection closed by the server.
inline constexpr int kClosedByPeer = -2;

// Whether `error` means the connection is gone (closed, reset, broken by
// the server), not a refusal over a connection that stays.
bool ConnectionLost(int error);

// One read of what has come, waiting until `deadline` for the first byte:
// the count (0 at the deadline), or the failure: kClosedByPeer when the
// server closed the connection, else the errno.
Result<std::size_t> ReceiveSome(int fd, std::span<std::uint8_t> into,
                                std::chrono::steady_clock::time_point deadline);
// Sends `data` until all of it is taken or `deadline` passes; the count
// taken, with the errno of a failure.
Result<std::size_t> SendAll(int fd, std::span<const std::uint8_t> data,
                            std::chrono::steady_clock::time_point deadline);

}  // namespace brunsvoll
