#include "core/failure_reasons.h"

#include <cerrno>
#include <cstring>

namespace brunsvoll {

std::string SystemReason(int error) {
  if (error == 0 || error == kNoReason) return {};
  // strerrordesc_np: the English text, not translated by the locale.
  const char* text = ::strerrordesc_np(error);
  return text ? std::string(text) : "Unknown error " + std::to_string(error);
}

std::string FileFailureDetail(int error) {
  switch (error) {
    case EWOULDBLOCK:
      // The exclusive lock: another opener, in this program or another.
      return SystemReason(EBUSY) + ": the file is in use (another program, or this one, holds it)";
    case EINVAL:
      // The file layer opens regular files only.
      return "Not a regular file (a FIFO, a device or a socket is never opened)";
    default:
      return SystemReason(error);
  }
}

}  // namespace brunsvoll
