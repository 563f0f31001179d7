/*
 * Answers for a port that is not open: transfers and settings changes fail at once with EBADF.
 */
#include "serial/line.h"

#include <cerrno>

namespace brunsvoll {

Result<std::size_t> NoLine::Read(std::span<std::uint8_t>, std::chrono::milliseconds) {
  return {EBADF, 0};
}

Result<std::size_t> NoLine::Write(std::span<const std::uint8_t>, std::chrono::milliseconds) {
  return {EBADF, 0};
}

ApplyResult NoLine::Apply(const LineSettings&) { return {EBADF, ApplyStep::kRead}; }

std::string NoLine::ApplyFailureDetail(const ApplyResult&, const LineSettings&) const {
  return "No port is open.";
}

Line& NoPort() {
  // Made on the first call; it holds no data, so one object serves every caller.
  static NoLine none;
  return none;
}

}  // namespace brunsvoll
