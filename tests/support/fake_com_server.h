// A serial server of the test's own, on a loopback port it listens on, for
// what Debian's ser2net cannot be made to do: refuse a setting (in front of
// a pseudo-terminal ser2net takes every one), and behave as a hostile
// server (a subnegotiation without end). It speaks just enough Telnet for
// that: it takes the COM port option and answers each setting with the
// value asked, except the rate, which it keeps at `kept_baud` when that is
// set. Its loops are bounded in bytes and time, and it ends with the test.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brunsvoll::testing {

class FakeComServer {
 public:
  enum class Behaviour {
    kKeepsBaud,              // an RFC 2217 server that keeps its rate
    kEndlessSubnegotiation,  // IAC SB 44 and then never IAC SE
    kSubnegotiationLater,    // a good server, until a first frame comes
  };

  explicit FakeComServer(Behaviour behaviour, std::uint32_t kept_baud = 19200)
      : behaviour_(behaviour), kept_baud_(kept_baud) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeComServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  FakeComServer(const FakeComServer&) = delete;
  FakeComServer& operator=(const FakeComServer&) = delete;

  std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
  // How many bytes of the endless subnegotiation it sent.
  std::size_t Sent() const { return sent_; }

 private:
  static constexpr std::uint8_t kIac = 255, kSb = 250, kSe = 240, kDo = 253, kWill = 251;
  static constexpr std::size_t kEndlessBytes = std::size_t{64} << 20;  // the bound of "endless"

  bool Wait(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, ms) == 1;
  }
  void Send(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && !stop_) {
      if (!Wait(fd, POLLOUT, 100)) continue;
      const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  void Endless(int fd) {
    Send(fd, {kIac, kSb, 44, 106});
    const std::vector<std::uint8_t> filler(65536, 0x41);
    while (!stop_ && sent_ < kEndlessBytes) {
      if (!Wait(fd, POLLOUT, 100)) continue;
      const ssize_t n = ::send(fd, filler.data(), filler.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      sent_ += static_cast<std::size_t>(n);
    }
  }
  // Answers each COM port subnegotiation IAC SB 44 C V IAC SE with C + 100.
  void Answer(int fd, const std::vector<std::uint8_t>& sb) {
    std::vector<std::uint8_t> value(sb.begin() + 2, sb.end());
    if (sb[1] == 1 && behaviour_ == Behaviour::kKeepsBaud)
      value = {std::uint8_t(kept_baud_ >> 24), std::uint8_t(kept_baud_ >> 16),
               std::uint8_t(kept_baud_ >> 8), std::uint8_t(kept_baud_)};
    std::vector<std::uint8_t> answer{kIac, kSb, 44, std::uint8_t(sb[1] + 100)};
    for (const std::uint8_t b : value) {
      answer.push_back(b);
      if (b == kIac) answer.push_back(kIac);
    }
    answer.push_back(kIac);
    answer.push_back(kSe);
    Send(fd, answer);
  }
  void Talk(int fd) {
    if (behaviour_ == Behaviour::kEndlessSubnegotiation) return Endless(fd);
    Send(fd, {kIac, kDo, 44, kIac, kWill, 0, kIac, kDo, 0});
    std::vector<std::uint8_t> sb;
    enum { kData, kCommand, kOption, kSub, kSubIac } state = kData;
    std::size_t data = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      if (!Wait(fd, POLLIN, 100)) continue;
      std::uint8_t buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      for (ssize_t i = 0; i < n; ++i) {
        const std::uint8_t b = buf[i];
        switch (state) {
          case kData:
            if (b == kIac)
              state = kCommand;
            else
              ++data;
            break;
          case kCommand:
            state = b == kSb ? kSub : b >= 251 ? kOption : kData;
            if (b == kIac) ++data;
            sb.clear();
            break;
          case kOption:
            state = kData;
            break;
          case kSub:
            if (b == kIac)
              state = kSubIac;
            else
              sb.push_back(b);
            break;
          case kSubIac:
            if (b == kSe) {
              if (sb.size() >= 2 && sb[0] == 44) Answer(fd, sb);
              state = kData;
            } else {
              sb.push_back(b);
              state = kSub;
            }
            break;
        }
      }
      if (behaviour_ == Behaviour::kSubnegotiationLater && data > 0) return Endless(fd);
    }
  }
  void Serve() {
    while (!stop_) {
      if (!Wait(listener_, POLLIN, 100)) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Talk(fd);
      ::close(fd);
    }
  }

  const Behaviour behaviour_;
  const std::uint32_t kept_baud_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;
};

}  // namespace brunsvoll::testing
