#include "serial/port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace brunsvoll {
namespace {

using Clock = std::chrono::steady_clock;

constexpr tcflag_t kCflagMode = CSIZE | PARENB | CSTOPB | CREAD | CLOCAL | CRTSCTS;
constexpr tcflag_t kIflagMode =
    IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK;
constexpr tcflag_t kOflagMode = OPOST;
constexpr tcflag_t kLflagMode = ICANON | ECHO | ISIG | IEXTEN;

// The time left until `deadline`, for ppoll (zero once it has passed).
timespec Remaining(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return timespec{0, 0};
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

// The wait the transfers of this thread use; null is the plain wait.
thread_local PortWait* installed_wait = nullptr;

int WaitFor(int fd, short events, Clock::time_point deadline) {
  return installed_wait ? installed_wait->Wait(fd, events, deadline)
                        : PollWait(fd, events, deadline);
}

}  // namespace

bool ApplyLineMode(termios& settings) {
  termios t = settings;
  if (::cfsetispeed(&t, B19200) != 0 || ::cfsetospeed(&t, B19200) != 0) return false;
  t.c_cflag &= ~kCflagMode;
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_iflag &= ~kIflagMode;
  t.c_oflag &= ~kOflagMode;
  t.c_lflag &= ~kLflagMode;
  settings = t;
  return true;
}

bool LineModeMatches(const termios& actual, const termios& wanted) {
  return ::cfgetispeed(&actual) == ::cfgetispeed(&wanted) &&
         ::cfgetospeed(&actual) == ::cfgetospeed(&wanted) &&
         (actual.c_cflag & kCflagMode) == (wanted.c_cflag & kCflagMode) &&
         (actual.c_iflag & kIflagMode) == (wanted.c_iflag & kIflagMode) &&
         (actual.c_oflag & kOflagMode) == (wanted.c_oflag & kOflagMode) &&
         (actual.c_lflag & kLflagMode) == (wanted.c_lflag & kLflagMode);
}

int PortLayer::Open(const std::string& name) {
  int fd;
  do fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // The lock is what keeps a second opener out, root included; the
  // terminal's exclusive mode adds the same for programs that do not lock.
  // A name that is no terminal gets no exclusive mode; the settings step
  // reports it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || (::ioctl(fd, TIOCEXCL) != 0 && ::isatty(fd))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool PortLayer::SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  return (flags & O_NONBLOCK) != 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool PortLayer::GetSettings(int fd, termios& settings) { return ::tcgetattr(fd, &settings) == 0; }

bool PortLayer::BuildSettings(termios& settings) { return ApplyLineMode(settings); }

bool PortLayer::SetSettings(int fd, const termios& settings) {
  // tcsetattr succeeds when any one change applied, so only the settings
  // read back tell whether the port took them all.
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) return false;
  termios back{};
  return ::tcgetattr(fd, &back) == 0 && LineModeMatches(back, settings);
}

bool PortLayer::CheckTimeouts(int fd, const CommTimeouts& t) {
  const auto constant_ok = [](int ms) { return ms >= 0 && ms <= 60000; };
  if (t.read_interval_ms != 0 || t.read_per_byte_ms != 0 || t.write_per_byte_ms != 0 ||
      !constant_ok(t.read_constant_ms) || !constant_ok(t.write_constant_ms))
    return false;
  return ::fcntl(fd, F_GETFD) >= 0;
}

PortRead PortLayer::Read(int fd, std::span<std::uint8_t> into, std::chrono::milliseconds timeout) {
  if (fd < 0) return {};  // no port: poll would ignore it and wait out the deadline
  const auto deadline = Clock::now() + timeout;
  std::size_t got = 0;
  while (got < into.size()) {
    const int events = WaitFor(fd, POLLIN, deadline);
    if (events == 0) break;  // the deadline: what has arrived is the result
    if (events < 0 || (events & POLLNVAL)) return {got > 0, got};
    const ssize_t n = ::read(fd, into.data() + got, into.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      if (Clock::now() >= deadline) break;
      continue;
    }
    // No byte. A terminal whose minimum count is 0 reads 0 when nothing
    // waits, so the count alone does not tell a hang-up from "not yet": the
    // end is what poll reports (or an error other than "try again").
    const bool error = n < 0 && errno != EAGAIN && errno != EINTR;
    if (error || (events & (POLLHUP | POLLERR))) return {got > 0, got};
  }
  return {true, got};
}

std::size_t PortLayer::Write(int fd, std::span<const std::uint8_t> data,
                             std::chrono::milliseconds timeout) {
  if (fd < 0) return 0;
  const auto deadline = Clock::now() + timeout;
  std::size_t sent = 0;
  while (sent < data.size()) {
    const int events = WaitFor(fd, POLLOUT, deadline);
    if (events <= 0 || (events & (POLLHUP | POLLERR | POLLNVAL))) break;
    const ssize_t n = ::write(fd, data.data() + sent, data.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;
    }
  }
  return sent;
}

void PortLayer::Close(int fd) {
  // The exclusive mode belongs to the terminal, not to this descriptor: it
  // would outlive the close while any other descriptor holds the terminal.
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
}

PortLayer& PosixPorts() {
  static PortLayer layer;
  return layer;
}

int PollWait(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const timespec left = Remaining(deadline);
    const int ready = ::ppoll(&p, 1, &left, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    return ready == 0 ? 0 : p.revents;
  }
}

PortWait* InstallPortWait(PortWait* wait) {
  PortWait* replaced = installed_wait;
  installed_wait = wait;
  return replaced;
}

}  // namespace brunsvoll
