// The serial port layer, over POSIX terminals.
//
// A port is a file descriptor. Each operation is one step of "Connect" or one
// bounded transfer, and returns a Result (core/result.h): the errno of its
// failure beside what it gives (a descriptor, a byte count). The layer is a
// virtual interface so that tests can fail the steps a pseudo-terminal never
// fails; PosixPorts() is the real one.
//
// Reads and writes never block the thread beyond their deadline: the port is
// opened non-blocking and every wait is against the deadline, a poll() unless
// the thread has installed a wait of its own (a window keeps its event loop
// running through it; see PortWait at the end). Nothing is buffered in this
// program: a write hands its bytes to the kernel and reports how many the
// kernel took, so no uncounted byte leaves later.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/line_settings.h"
#include "core/result.h"

namespace brunsvoll {

// The port's time-outs, in milliseconds. Reads and writes wait against a
// deadline that starts when they are called; there is no gap or per-byte
// limit.
struct CommTimeouts {
  int read_interval_ms = 0;
  int read_per_byte_ms = 0;
  int read_constant_ms = 200;
  int write_per_byte_ms = 0;
  int write_constant_ms = 200;
};
inline constexpr CommTimeouts kCommTimeouts{};

// The line: 19200 baud, 8 data bits, no parity, 1 stop bit, no flow control,
// and bytes carried unchanged in both directions. Applied over the settings
// the port reported; every setting not named here keeps its value. False,
// with `settings` unchanged, when a speed is refused.
bool ApplyLineMode(termios& settings);
// The same with the line settings the user chose. The start values give
// exactly the mode above. A rate with a code of its own gets that code; any
// other rate is carried as a number (the kernel's "other rate"), which only
// the port layer's SetSettings writes. Parity is generated on output and not
// checked on input (INPCK stays off), so received bytes pass unchanged;
// XON/XOFF means IXON and IXOFF. False, with `settings` unchanged, for
// values out of range.
bool ApplyLineMode(termios& settings, const LineSettings& line);
// Whether `actual` carries every setting of the line mode that `wanted` asks
// for (speeds and the flags ApplyLineMode sets or clears).
bool LineModeMatches(const termios& actual, const termios& wanted);
// The line settings a terminal's settings stand for, and its output rate in
// baud (0 for a rate code the table does not know).
LineSettings LineSettingsOf(const termios& settings);
std::uint32_t BaudOf(const termios& settings);

class PortLayer {
 public:
  virtual ~PortLayer() = default;

  // Opens `name` exactly as given, for reading and writing, without becoming
  // the controlling terminal, without waiting for a carrier, and exclusively:
  // an exclusive flock on the descriptor (which also stops a second opener in
  // this program) and, on a terminal, the terminal's exclusive mode. Gives
  // the descriptor; fails when the name does not exist, cannot be opened or
  // is held.
  virtual Result<int> Open(const std::string& name);
  // Makes the descriptor non-blocking, as the bounded transfers need it
  // (they wait with poll() against their deadline). Fails when it cannot be
  // made so. The kernel's terminal queues have fixed sizes, so this is the
  // step "Connect" takes where a driver would be asked for its queue sizes.
  virtual Result<> SetNonBlocking(int fd);
  // Reads the port's settings; fails when the descriptor is not a terminal.
  // A rate carried as a number is read into c_ispeed/c_ospeed.
  virtual Result<> GetSettings(int fd, termios& settings);
  // Applies the line mode of `line` to `settings`; fails with EINVAL when a
  // value is refused.
  virtual Result<> BuildSettings(termios& settings, const LineSettings& line);
  // Writes the settings and reads them back: succeeds only when the port now
  // carries the line mode that `settings` asks for. Fails with the system's
  // reason, or with kNoReason when the port took other settings than asked.
  virtual Result<> SetSettings(int fd, const termios& settings);
  // The transfers keep their own deadlines, so there is nothing to set: the
  // step checks that the time-outs have the form the transfers support (no
  // gap or per-byte limit, constant parts from 0 to 60 000 ms; else EINVAL)
  // and that the descriptor is still open.
  virtual Result<> CheckTimeouts(int fd, const CommTimeouts& timeouts);

  // Reads until `into` is full or `timeout` has passed since the call, and
  // gives the count of what arrived (possibly nothing). A hang-up (EIO) or
  // an error with nothing read is a failed read; bytes that arrived before
  // one are returned, and the next read reports the failure.
  virtual Result<std::size_t> Read(int fd, std::span<std::uint8_t> into,
                                   std::chrono::milliseconds timeout);
  // Hands `data` to the kernel until all of it is taken or `timeout` has
  // passed since the call, and gives how many bytes were taken. A hang-up
  // (EIO) or an error fails, with the count taken before it; the deadline
  // is no failure.
  virtual Result<std::size_t> Write(int fd, std::span<const std::uint8_t> data,
                                    std::chrono::milliseconds timeout);
  // Leaves the terminal's exclusive mode and closes the descriptor (which
  // releases the lock), so that the port can be opened again.
  virtual void Close(int fd);

  // The input the port's driver has lost since it was opened: its receive
  // overruns (bytes the receiver got faster than they were fetched) plus its
  // buffer overruns (bytes the kernel had no room for), from the driver's
  // error counters (TIOCGICOUNT). Nothing for a port whose driver keeps no
  // such counters, as a pseudo-terminal.
  virtual std::optional<std::uint64_t> InputLost(int fd);
};

// The process's POSIX port layer.
PortLayer& PosixPorts();

// How the bounded transfers wait for their descriptor between two reads or
// writes. The plain wait, PollWait, is a poll() against the deadline that
// holds the thread. A thread that has more to do meanwhile (a window's
// thread: painting, answering the user) installs a wait of its own, which
// must keep the same contract. The transfers themselves are unchanged: what
// they read or write, and when they end, depends only on what the wait
// reports.
class PortWait {
 public:
  virtual ~PortWait() = default;
  // Waits until `fd` reports one of `events` (POLLIN or POLLOUT) or
  // `deadline` passes. Returns the events poll() reports (including
  // POLLHUP, POLLERR, POLLNVAL), 0 at the deadline, or -1 when the wait
  // itself failed.
  virtual int Wait(int fd, short events, std::chrono::steady_clock::time_point deadline) = 0;
};

// The plain wait: poll() against the deadline, resumed after a signal.
int PollWait(int fd, short events, std::chrono::steady_clock::time_point deadline);

// Waits for `fd` through the wait installed for the calling thread (the
// plain wait when none is): what every transfer of a line waits with, a
// network connection's as well as a terminal's.
int WaitPort(int fd, short events, std::chrono::steady_clock::time_point deadline);

// Installs `wait` for the transfers made on the calling thread (nullptr: the
// plain wait) and returns the one it replaces. A wait belongs to a thread
// because a wait that runs an event loop can run only that thread's loop.
PortWait* InstallPortWait(PortWait* wait);

}  // namespace brunsvoll
