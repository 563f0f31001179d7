// A file layer whose created files take at most `Capacity` bytes in all, as
// on a disk that fills up: a write beyond that is short, with ENOSPC.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>

#include "core/filelayer.h"

namespace brunsvoll::testing {

template <std::size_t Capacity>
class FullDiskFiles final : public FileLayer {
 public:
  Result<std::unique_ptr<File>> CreateAnew(const std::string& path) override {
    auto real = FileLayer::CreateAnew(path);
    if (!real) return real;
    return {0, std::make_unique<Limited>(std::move(real.value))};
  }

 private:
  class Limited final : public File {
   public:
    explicit Limited(std::unique_ptr<File> file) : file_(std::move(file)) {}
    Result<std::size_t> ReadByte(std::uint8_t& byte) override { return file_->ReadByte(byte); }
    Result<std::size_t> Write(const void* data, std::size_t count) override {
      const std::size_t room = Capacity - std::min(written_, Capacity);
      Result<std::size_t> n = file_->Write(data, std::min(count, room));
      written_ += n.value;
      if (n.value < count) n.error = ENOSPC;
      return n;
    }

   private:
    std::unique_ptr<File> file_;
    std::size_t written_ = 0;
  };
};

}  // namespace brunsvoll::testing
