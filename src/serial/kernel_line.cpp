/*
 * Copies the terminal record between the kernel's structure and its mirror field by field, so that
 * callers need not include the kernel's header.
 */
#include "serial/kernel_line.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace brunsvoll {

// The copies of the control characters rely on equal array sizes; a platform with another count
// stops the build here.
static_assert(NCCS == kKernelControlChars);

std::uint32_t KernelOtherRate() { return BOTHER; }

Result<> ReadKernelLine(int fd, KernelLine& line) {
  termios2 t{};
  // On failure the caller's record is left untouched.
  if (::ioctl(fd, TCGETS2, &t) != 0) return {errno};
  line.iflag = t.c_iflag;
  line.oflag = t.c_oflag;
  line.cflag = t.c_cflag;
  line.lflag = t.c_lflag;
  line.line = t.c_line;
  std::memcpy(line.cc, t.c_cc, sizeof line.cc);
  line.ispeed = t.c_ispeed;
  line.ospeed = t.c_ospeed;
  return {};
}

Result<> WriteKernelLine(int fd, const KernelLine& line) {
  termios2 t{};
  t.c_iflag = line.iflag;
  t.c_oflag = line.oflag;
  t.c_cflag = line.cflag;
  t.c_lflag = line.lflag;
  t.c_line = line.line;
  std::memcpy(t.c_cc, line.cc, sizeof t.c_cc);
  t.c_ispeed = line.ispeed;
  t.c_ospeed = line.ospeed;
  return {::ioctl(fd, TCSETS2, &t) == 0 ? 0 : errno};
}

}  // namespace brunsvoll
