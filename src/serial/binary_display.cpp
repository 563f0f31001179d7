/*
 * Loads at most a given number of leading bytes of a file, works out the size of the whole file,
 * and words the line that reports both counts.
 */
#include "serial/binary_display.h"

#include "core/numtext.h"

namespace brunsvoll {

Result<BinaryFileHead> ReadBinaryFileHead(FileLayer& files, const std::string& path,
                                          std::size_t limit) {
  const Result<std::unique_ptr<File>> opened = files.OpenRead(path);
  if (!opened) return {opened.error};
  File& file = *opened.value;
  BinaryFileHead head;
  head.bytes.reserve(limit);
  std::uint8_t byte = 0;
  Result<std::size_t> got;
  // A count other than 1 ends the loop, and the check after it tells a read error from the end of
  // the file.
  while (head.bytes.size() < limit && (got = file.ReadByte(byte)).value == 1)
    head.bytes.push_back(byte);
  if (!got) return {got.error};
  head.size = head.bytes.size();
  // A full buffer does not show whether the file ends there, so one more byte is tried.
  if (head.bytes.size() == limit && ((got = file.ReadByte(byte)).value != 0 || !got)) {
    if (!got) return {got.error};
    // Longer than what is shown: its size from the system, or counted.
    const long long size = file.Size();
    if (size > static_cast<long long>(limit)) {
      head.size = static_cast<std::uint64_t>(size);
    } else {
      // The extra byte is already consumed: with limit 4 and a 7-byte file whose Size() gives 0,
      // the count runs from 5 to 7.
      head.size = limit + 1;
      while ((got = file.ReadByte(byte)).value == 1) ++head.size;
      if (!got) return {got.error};
    }
  }
  return {0, std::move(head)};
}

std::string BinaryDisplayedText(std::size_t shown, std::uint64_t size, std::string_view name) {
  std::string text = IntToStr(static_cast<std::int64_t>(shown));
  if (shown != size) text += " of " + std::to_string(size);
  return text + " bytes of binary file " + std::string(name) + " displayed";
}

}  // namespace brunsvoll
