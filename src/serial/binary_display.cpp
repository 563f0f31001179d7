#include "serial/binary_display.h"

#include <cerrno>

#include "core/numtext.h"

namespace brunsvoll {

BinaryFileHead ReadBinaryFileHead(FileLayer& files, const std::string& path, std::size_t limit) {
  BinaryFileHead head;
  const std::unique_ptr<File> file = files.OpenRead(path);
  if (!file) {
    head.error = errno;
    return head;
  }
  const auto failed = [&head] {
    head.error = errno;
    head.bytes.clear();
    return head;
  };
  head.bytes.reserve(limit);
  std::uint8_t byte = 0;
  int got = 0;
  while (head.bytes.size() < limit && (got = file->ReadByte(byte)) == 1) head.bytes.push_back(byte);
  if (got < 0) return failed();
  head.size = head.bytes.size();
  if (head.bytes.size() == limit && (got = file->ReadByte(byte)) != 0) {
    if (got < 0) return failed();
    // Longer than what is shown: its size from the system, or counted.
    const long long size = file->Size();
    if (size > static_cast<long long>(limit)) {
      head.size = static_cast<std::uint64_t>(size);
    } else {
      head.size = limit + 1;
      while ((got = file->ReadByte(byte)) == 1) ++head.size;
      if (got < 0) return failed();
    }
  }
  head.read = true;
  return head;
}

std::string BinaryDisplayedText(std::size_t shown, std::uint64_t size, std::string_view name) {
  std::string text = IntToStr(static_cast<std::int64_t>(shown));
  if (shown != size) text += " of " + std::to_string(size);
  return text + " bytes of binary file " + std::string(name) + " displayed";
}

}  // namespace brunsvoll
