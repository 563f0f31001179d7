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
  std::unique_ptr<File> CreateAnew(const std::string& path) override {
    auto real = FileLayer::CreateAnew(path);
    return real ? std::make_unique<Limited>(std::move(real)) : nullptr;
  }

 private:
  class Limited final : public File {
   public:
    explicit Limited(std::unique_ptr<File> file) : file_(std::move(file)) {}
    int ReadByte(std::uint8_t& byte) override { return file_->ReadByte(byte); }
    std::size_t Write(const void* data, std::size_t count) override {
      const std::size_t room = Capacity - std::min(written_, Capacity);
      const std::size_t n = file_->Write(data, std::min(count, room));
      written_ += n;
      if (n < count) errno = ENOSPC;
      return n;
    }

   private:
    std::unique_ptr<File> file_;
    std::size_t written_ = 0;
  };
};

}  // namespace brunsvoll::testing
