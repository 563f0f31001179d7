// What the fuzz targets of the file readers share: the files an input
// stands for (nothing, a regular file of some bytes, a folder or a FIFO),
// made in the target's folder, and the input cut into its parts.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz/check.h"

namespace brunsvoll::fuzz {

enum Kind { kNone, kRegular, kFolder, kFifo };

struct File {
  Kind kind;
  std::string bytes;
};

FUZZ_HARNESS inline void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  FUZZ_CHECK(
      fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
      path);
  ::close(fd);
}

// Puts the file at `path` in place of whatever the input before left there.
FUZZ_HARNESS inline void Make(const std::string& path, const File& f) {
  ::unlink(path.c_str());
  ::rmdir(path.c_str());
  if (f.kind == kRegular) WriteFile(path, f.bytes);
  if (f.kind == kFolder) FUZZ_CHECK(::mkdir(path.c_str(), 0700) == 0, path);
  if (f.kind == kFifo) FUZZ_CHECK(::mkfifo(path.c_str(), 0600) == 0, path);
}

// The input's five parts, apart by "\xFF\xFE" (the fifth takes the rest;
// missing parts are empty).
FUZZ_HARNESS inline std::vector<std::string> Parts(const std::string& data) {
  constexpr char kSeparator[] = "\xFF\xFE";
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; parts.size() < 4 && (at = data.find(kSeparator, start)) != data.npos;
       start = at + 2)
    parts.push_back(data.substr(start, at - start));
  parts.push_back(data.substr(start));
  parts.resize(5);
  return parts;
}

// What a reader that opens only regular files says of one that is not
// there or is no regular file: "" when it is one.
FUZZ_HARNESS inline std::string KindProblem(Kind kind) {
  if (kind == kNone) return "No such file or directory";
  if (kind == kFolder) return "it is a folder, not a regular file";
  if (kind == kFifo) return "it is a FIFO, not a regular file";
  return "";
}

}  // namespace brunsvoll::fuzz
