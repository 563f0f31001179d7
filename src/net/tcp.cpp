#include "net/tcp.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "serial/port.h"

namespace brunsvoll {
namespace {

using Clock = std::chrono::steady_clock;

// A resolution on a thread of its own, so that the caller waits for it
// through its port wait, and can leave it at the deadline: the thread ends
// by itself and frees what it found.
struct Resolution {
  std::mutex mutex;
  addrinfo* found = nullptr;
  int code = 0;
  bool done = false;
  int wake = -1;
  ~Resolution() {
    if (found) ::freeaddrinfo(found);
    if (wake >= 0) ::close(wake);
  }
};

addrinfo Hints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  return hints;
}

// The addresses of `host`, or the resolution's code (EAI_AGAIN at the
// deadline).
std::shared_ptr<Resolution> Resolve(const NetAddress& address, Clock::time_point deadline) {
  auto r = std::make_shared<Resolution>();
  const std::string port = std::to_string(address.port);
  // An address needs no resolver.
  const addrinfo numeric = Hints(AI_NUMERICHOST | AI_NUMERICSERV);
  if (::getaddrinfo(address.host.c_str(), port.c_str(), &numeric, &r->found) == 0) {
    r->done = true;
    return r;
  }
  r->found = nullptr;
  r->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (r->wake < 0) {
    r->code = EAI_SYSTEM;
    return r;
  }
  std::thread([r, host = address.host, port] {
    const addrinfo hints = Hints(AI_NUMERICSERV | AI_ADDRCONFIG);
    addrinfo* found = nullptr;
    const int code = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    std::lock_guard lock(r->mutex);
    r->found = found;
    r->code = code;
    r->done = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(r->wake, &one, sizeof one);
  }).detach();
  while (Clock::now() < deadline) {
    {
      std::lock_guard lock(r->mutex);
      if (r->done) return r;
    }
    if (WaitPort(r->wake, POLLIN, deadline) < 0 && errno != EINTR) break;
  }
  std::lock_guard lock(r->mutex);
  if (!r->done) {
    auto late = std::make_shared<Resolution>();
    late->code = EAI_AGAIN;
    return late;
  }
  return r;
}

void KeepAlive(int fd) {
  const int on = 1, idle = kKeepIdleSeconds, interval = kKeepIntervalSeconds, probes = kKeepProbes;
  const unsigned unacknowledged = kUnacknowledgedMs;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledged, sizeof unacknowledged);
  // A frame goes out whole at once; the small answers to the server's
  // Telnet commands should not wait for more.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// One address: the connected socket, or -1 with the errno in `error`.
int ConnectTo(const addrinfo& a, Clock::time_point deadline, int& error) {
  const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) {
      error = errno;
      ::close(fd);
      return -1;
    }
    const int ready = WaitPort(fd, POLLOUT, deadline);
    int so_error = 0;
    socklen_t len = sizeof so_error;
    if (ready == 0) {
      so_error = ETIMEDOUT;
    } else if (ready < 0) {
      so_error = errno != 0 ? errno : EIO;
    } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0) {
      so_error = errno;
    }
    if (so_error != 0) {
      error = so_error;
      ::close(fd);
      return -1;
    }
  }
  KeepAlive(fd);
  return fd;
}

}  // namespace

TcpConnection ConnectTcp(const NetAddress& address, Clock::time_point deadline) {
  TcpConnection c;
  const std::shared_ptr<Resolution> r = Resolve(address, deadline);
  std::lock_guard lock(r->mutex);
  if (r->code != 0 || !r->found) {
    c.failed = TcpStep::kResolve;
    c.resolve_error = r->code != 0 ? r->code : EAI_NONAME;
    c.error = kNoReason;
    return c;
  }
  c.failed = TcpStep::kConnect;
  c.error = ETIMEDOUT;
  for (const addrinfo* a = r->found; a; a = a->ai_next) {
    if (Clock::now() >= deadline) break;
    const int fd = ConnectTo(*a, deadline, c.error);
    if (fd >= 0) {
      c.fd = fd;
      c.error = 0;
      return c;
    }
  }
  return c;
}

bool ConnectionLost(int error) {
  return error == kClosedByPeer || error == ECONNRESET || error == EPIPE || error == ENOTCONN ||
         error == EPROTO;
}

std::string ResolveReason(int code) {
  if (code == EAI_AGAIN) return "the name was not resolved in time";
  if (code == EAI_NONAME || code == EAI_NODATA) return "no such host";
  return ::gai_strerror(code);
}

std::chrono::milliseconds MeasuredRoundTrip(int fd) {
  tcp_info info{};
  socklen_t len = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return {};
  return std::chrono::ceil<std::chrono::milliseconds>(std::chrono::microseconds(info.tcpi_rtt));
}

Result<std::size_t> ReceiveSome(int fd, std::span<std::uint8_t> into, Clock::time_point deadline) {
  if (into.empty()) return {0, 0};
  for (;;) {
    const ssize_t n = ::recv(fd, into.data(), into.size(), MSG_DONTWAIT);
    // Every segment acknowledged at once: a server that sends an answer in
    // small pieces under Nagle's rule would otherwise wait for the delayed
    // acknowledgement (40 ms) before each next piece. The kernel leaves
    // this mode by itself, so it is asked for after every read.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    if (n > 0) return {0, static_cast<std::size_t>(n)};
    if (n == 0) return {kClosedByPeer, 0};
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {errno, 0};
    const int events = WaitPort(fd, POLLIN, deadline);
    if (events == 0) return {0, 0};
    if (events < 0) return {errno != 0 ? errno : kNoReason, 0};
    if (events & POLLNVAL) return {EBADF, 0};
    // A hang-up or an error is what the next recv() says.
  }
}

Result<std::size_t> SendAll(int fd, std::span<const std::uint8_t> data,
                            Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n =
        ::send(fd, data.data() + sent, data.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return {errno, sent};
    const int events = WaitPort(fd, POLLOUT, deadline);
    if (events == 0) break;
    if (events < 0) return {errno != 0 ? errno : kNoReason, sent};
    if (events & POLLNVAL) return {EBADF, sent};
  }
  return {0, sent};
}

}  // namespace brunsvoll
