#include "serial/port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "serial/kernel_line.h"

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
  return WaitPort(fd, events, deadline);
}

// Why a wait failed: poll()'s errno; an installed wait need not set one.
int WaitError() { return errno != 0 ? errno : kNoReason; }

// The rates that have a code of their own.
constexpr struct {
  std::uint32_t baud;
  speed_t code;
} kRateCodes[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

constexpr tcflag_t kDataBits[] = {CS5, CS6, CS7, CS8};

bool OtherRate(const termios& t) { return (t.c_cflag & CBAUD) == KernelOtherRate(); }

// Sets both speeds: by code where the rate has one, else as a number.
bool SetSpeed(termios& t, std::uint32_t baud) {
  for (const auto& r : kRateCodes)
    if (r.baud == baud) return ::cfsetispeed(&t, r.code) == 0 && ::cfsetospeed(&t, r.code) == 0;
  if (baud < kMinBaud || baud > kMaxBaud) return false;
  // No input rate of its own (CIBAUD 0): input runs at the output rate.
  t.c_cflag = (t.c_cflag & ~(CBAUD | CIBAUD)) | KernelOtherRate();
  t.c_ispeed = baud;
  t.c_ospeed = baud;
  return true;
}

// tcgetattr, with a rate carried as a number read into c_ispeed/c_ospeed.
Result<> ReadSettings(int fd, termios& settings) {
  if (::tcgetattr(fd, &settings) != 0) return {errno};
  if (!OtherRate(settings)) return {};
  KernelLine k;
  if (const Result<> read = ReadKernelLine(fd, k); !read) return read;
  settings.c_ispeed = k.ispeed;
  settings.c_ospeed = k.ospeed;
  return {};
}

KernelLine ToKernel(const termios& t) {
  KernelLine k;
  k.iflag = t.c_iflag;
  k.oflag = t.c_oflag;
  k.cflag = t.c_cflag;
  k.lflag = t.c_lflag;
  k.line = t.c_line;
  for (int i = 0; i < kKernelControlChars; ++i) k.cc[i] = t.c_cc[i];
  k.ispeed = t.c_ispeed;
  k.ospeed = t.c_ospeed;
  return k;
}

}  // namespace

bool ApplyLineMode(termios& settings) { return ApplyLineMode(settings, LineSettings{}); }

bool ApplyLineMode(termios& settings, const LineSettings& line) {
  if (!IsValid(line)) return false;
  termios t = settings;
  if (!SetSpeed(t, line.baud)) return false;
  t.c_cflag &= ~kCflagMode;
  t.c_cflag |= kDataBits[line.data_bits - 5] | CREAD | CLOCAL;
  if (line.parity != Parity::kNone) {
    // Odd or even, never mark or space.
    t.c_cflag &= ~(PARODD | CMSPAR);
    t.c_cflag |= PARENB | (line.parity == Parity::kOdd ? PARODD : 0);
  }
  if (line.stop_bits == 2) t.c_cflag |= CSTOPB;
  if (line.flow == FlowControl::kRtsCts) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~kIflagMode;
  if (line.flow == FlowControl::kXonXoff) t.c_iflag |= IXON | IXOFF;
  t.c_oflag &= ~kOflagMode;
  t.c_lflag &= ~kLflagMode;
  settings = t;
  return true;
}

bool LineModeMatches(const termios& actual, const termios& wanted) {
  const bool parity_kind_matches =
      (wanted.c_cflag & PARENB) == 0 ||
      (actual.c_cflag & (PARODD | CMSPAR)) == (wanted.c_cflag & (PARODD | CMSPAR));
  const bool rate_matches = !OtherRate(wanted) || (actual.c_ispeed == wanted.c_ispeed &&
                                                   actual.c_ospeed == wanted.c_ospeed);
  return ::cfgetispeed(&actual) == ::cfgetispeed(&wanted) &&
         ::cfgetospeed(&actual) == ::cfgetospeed(&wanted) &&
         (actual.c_cflag & kCflagMode) == (wanted.c_cflag & kCflagMode) &&
         (actual.c_iflag & kIflagMode) == (wanted.c_iflag & kIflagMode) &&
         (actual.c_oflag & kOflagMode) == (wanted.c_oflag & kOflagMode) &&
         (actual.c_lflag & kLflagMode) == (wanted.c_lflag & kLflagMode) && parity_kind_matches &&
         rate_matches;
}

std::uint32_t BaudOf(const termios& t) {
  if (OtherRate(t)) return t.c_ospeed;
  const speed_t code = ::cfgetospeed(&t);
  for (const auto& r : kRateCodes)
    if (r.code == code) return r.baud;
  return 0;
}

LineSettings LineSettingsOf(const termios& t) {
  LineSettings line;
  line.baud = BaudOf(t);
  for (int bits = 5; bits <= 8; ++bits)
    if ((t.c_cflag & CSIZE) == kDataBits[bits - 5]) line.data_bits = bits;
  if (t.c_cflag & PARENB) line.parity = (t.c_cflag & PARODD) ? Parity::kOdd : Parity::kEven;
  line.stop_bits = (t.c_cflag & CSTOPB) ? 2 : 1;
  if (t.c_cflag & CRTSCTS)
    line.flow = FlowControl::kRtsCts;
  else if (t.c_iflag & (IXON | IXOFF))
    line.flow = FlowControl::kXonXoff;
  return line;
}

Result<int> PortLayer::Open(const std::string& name) {
  int fd;
  do fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return {errno, -1};
  // The lock is what keeps a second opener out, root included; the
  // terminal's exclusive mode adds the same for programs that do not lock.
  // A name that is no terminal gets no exclusive mode; the settings step
  // reports it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || (::ioctl(fd, TIOCEXCL) != 0 && ::isatty(fd))) {
    const int error = errno;
    ::close(fd);
    return {error, -1};
  }
  return {0, fd};
}

Result<> PortLayer::SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return {errno};
  if ((flags & O_NONBLOCK) != 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) return {};
  return {errno};
}

Result<> PortLayer::GetSettings(int fd, termios& settings) { return ReadSettings(fd, settings); }

Result<> PortLayer::BuildSettings(termios& settings, const LineSettings& line) {
  return {ApplyLineMode(settings, line) ? 0 : EINVAL};
}

Result<> PortLayer::SetSettings(int fd, const termios& settings) {
  // tcsetattr succeeds when any one change applied, so only the settings
  // read back tell whether the port took them all. A rate carried as a
  // number needs the kernel's own record to be written.
  const Result<> written = OtherRate(settings)
                               ? WriteKernelLine(fd, ToKernel(settings))
                               : Result<>{::tcsetattr(fd, TCSANOW, &settings) == 0 ? 0 : errno};
  if (!written) return written;
  termios back{};
  if (const Result<> read = ReadSettings(fd, back); !read) return read;
  return {LineModeMatches(back, settings) ? 0 : kNoReason};
}

Result<> PortLayer::CheckTimeouts(int fd, const CommTimeouts& t) {
  const auto constant_ok = [](int ms) { return ms >= 0 && ms <= 60000; };
  if (t.read_interval_ms != 0 || t.read_per_byte_ms != 0 || t.write_per_byte_ms != 0 ||
      !constant_ok(t.read_constant_ms) || !constant_ok(t.write_constant_ms))
    return {EINVAL};
  return {::fcntl(fd, F_GETFD) >= 0 ? 0 : errno};
}

Result<std::size_t> PortLayer::Read(int fd, std::span<std::uint8_t> into,
                                    std::chrono::milliseconds timeout) {
  // No port: poll would ignore it and wait out the deadline.
  if (fd < 0) return {EBADF};
  const auto deadline = Clock::now() + timeout;
  std::size_t got = 0;
  // Bytes that came before a failure are the result; the next read fails.
  const auto failed = [&got](int error) { return Result<std::size_t>{got > 0 ? 0 : error, got}; };
  while (got < into.size()) {
    const int events = WaitFor(fd, POLLIN, deadline);
    if (events == 0) break;  // the deadline: what has arrived is the result
    if (events < 0) return failed(WaitError());
    if (events & POLLNVAL) return failed(EBADF);
    const ssize_t n = ::read(fd, into.data() + got, into.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      if (Clock::now() >= deadline) break;
      continue;
    }
    // No byte. A terminal whose minimum count is 0 reads 0 when nothing
    // waits, so the count alone does not tell a hang-up from "not yet": the
    // end is what poll reports (or an error other than "try again").
    if (n < 0 && errno != EAGAIN && errno != EINTR) return failed(errno);
    if (events & (POLLHUP | POLLERR)) return failed(EIO);
  }
  return {0, got};
}

Result<std::size_t> PortLayer::Write(int fd, std::span<const std::uint8_t> data,
                                     std::chrono::milliseconds timeout) {
  if (fd < 0) return {EBADF, 0};
  const auto deadline = Clock::now() + timeout;
  std::size_t sent = 0;
  while (sent < data.size()) {
    const int events = WaitFor(fd, POLLOUT, deadline);
    if (events == 0) break;  // the deadline: what was taken is the result
    if (events < 0) return {WaitError(), sent};
    if (events & POLLNVAL) return {EBADF, sent};
    if (events & (POLLHUP | POLLERR)) return {EIO, sent};
    const ssize_t n = ::write(fd, data.data() + sent, data.size() - sent);
    if (n > 0)
      sent += static_cast<std::size_t>(n);
    else if (n == 0)
      return {EIO, sent};
    else if (errno != EAGAIN && errno != EINTR)
      return {errno, sent};
  }
  return {0, sent};
}

void PortLayer::Close(int fd) {
  // The exclusive mode belongs to the terminal, not to this descriptor: it
  // would outlive the close while any other descriptor holds the terminal.
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
}

std::optional<std::uint64_t> PortLayer::InputLost(int fd) {
  serial_icounter_struct counts{};
  if (fd < 0 || ::ioctl(fd, TIOCGICOUNT, &counts) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(static_cast<unsigned>(counts.overrun)) +
         static_cast<unsigned>(counts.buf_overrun);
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

int WaitPort(int fd, short events, Clock::time_point deadline) {
  return installed_wait ? installed_wait->Wait(fd, events, deadline)
                        : PollWait(fd, events, deadline);
}

PortWait* InstallPortWait(PortWait* wait) {
  PortWait* replaced = installed_wait;
  installed_wait = wait;
  return replaced;
}

}  // namespace brunsvoll
