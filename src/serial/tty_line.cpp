/*
 * Carries a serial line's calls to a port layer, adding the descriptor that the object owns and
 * the settings it remembers. OpenTtyLine connects first and builds the object only on success, so
 * an existing line has an open descriptor until it is destroyed.
 */
#include "serial/tty_line.h"

#include <cerrno>

namespace brunsvoll {

TtyLine::TtyLine(PortLayer& ports, int fd, const termios& settings)
    : ports_(ports), fd_(fd), dcb_(settings) {}

// The port layer is held by reference, so it must outlive the line.
TtyLine::~TtyLine() { ports_.Close(fd_); }

Result<std::size_t> TtyLine::Read(std::span<std::uint8_t> into, std::chrono::milliseconds timeout) {
  return ports_.Read(fd_, into, timeout);
}

Result<std::size_t> TtyLine::Write(std::span<const std::uint8_t> data,
                                   std::chrono::milliseconds timeout) {
  return ports_.Write(fd_, data, timeout);
}

std::optional<std::uint64_t> TtyLine::InputLost() { return ports_.InputLost(fd_); }

// Answers from the remembered settings, without asking the terminal.
std::optional<LineSettings> TtyLine::Settings() const { return LineSettingsOf(dcb_); }

ApplyResult TtyLine::Apply(const LineSettings& line) {
  return ApplyLineSettings(ports_, fd_, line, dcb_);
}

std::string TtyLine::ApplyFailureDetail(const ApplyResult& result,
                                        const LineSettings& asked) const {
  // The namespace is needed: the bare name would find this member instead of the free function.
  return brunsvoll::ApplyFailureDetail(result, asked);
}

bool TtyLine::IsSame(const std::string& name) const { return SameTerminal(name, fd_); }

TtyOpening OpenTtyLine(PortLayer& ports, const std::string& name, const LineSettings& line) {
  int fd = -1;
  termios dcb{};
  TtyOpening opening;
  opening.result = Connect(ports, name, line, fd, dcb);
  if (!opening.result.failed) opening.line = std::make_unique<TtyLine>(ports, fd, dcb);
  return opening;
}

}  // namespace brunsvoll
