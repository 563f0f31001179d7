// A fixed array whose positions run from 1 to N, as the transform's stage
// arrays and the rounded result `ifft_in_r` / `ifft_in_i` are numbered.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>

namespace brunsvoll {

template <class T, int N>
class OneBasedArray {
 public:
  T& operator[](int position) {
    assert(position >= 1 && position <= N);
    return items_[static_cast<std::size_t>(position - 1)];
  }
  const T& operator[](int position) const {
    assert(position >= 1 && position <= N);
    return items_[static_cast<std::size_t>(position - 1)];
  }
  static constexpr int first() { return 1; }
  static constexpr int last() { return N; }
  const std::array<T, N>& items() const { return items_; }

 private:
  std::array<T, N> items_{};
};

}  // namespace brunsvoll
