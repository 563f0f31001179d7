// What an operation that can fail returns: the reason it failed, as an errno
// value, beside whatever it gives (a byte count, a descriptor, a file). The
// reason's text is made where it is shown, from this number, by
// failure_reasons.h; nothing below the handlers prepares a text of it.
#pragma once

namespace brunsvoll {

// The reason of a failure the system gave no errno for (the port took other
// settings than asked, a fake's bare failure): its text is empty.
inline constexpr int kNoReason = -1;

// `error` is 0 when the operation succeeded, else its errno or kNoReason.
// `value` is what the operation gives; where it fails part way (a short
// write) it still says how far it got.
template <typename T = void>
struct Result {
  int error = 0;
  T value{};

  bool ok() const { return error == 0; }
  explicit operator bool() const { return ok(); }
};

template <>
struct Result<void> {
  int error = 0;

  bool ok() const { return error == 0; }
  explicit operator bool() const { return ok(); }
};

}  // namespace brunsvoll
