// The report folder's files, which people share and edit: the writer and the
// replay open only regular files (a symbolic link to one is followed), so
// that nothing is waited on (a FIFO), read or written without end (a
// device), or taken for a file (a folder). A file put together at the end
// is written beside its place and renamed over it, so that it is whole or
// what it was.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace brunsvoll::campaign {

// "a folder", "a FIFO", "a character device", "a block device", "a socket".
std::string FileKind(mode_t mode);

// Opens `path` for reading when it is a regular file; -1 with `problem`
// ("it is a FIFO, not a regular file", or the system's reason) otherwise.
// `size` is its size.
int OpenRegularForReading(const std::string& path, off_t& size, std::string& problem);

// Whether `path` may be written: nothing is there, or a regular file (a link
// to one is followed); with `replaced` (a Replacement's place) a link of any
// kind too. False with `problem` otherwise.
bool MayWrite(const std::string& path, bool replaced, std::string& problem);

// Opens `path` for writing from its start (made when missing, emptied
// otherwise), and with `read_back` for reading it back too; nothing with
// `problem` when it is no regular file or cannot be opened.
std::FILE* OpenRegularForWriting(const std::string& path, bool read_back, std::string& problem);

// A file written whole under a temporary name beside `path` and renamed over
// it by Commit. What stands at `path` may be a regular file or a link (the
// link is replaced, its target never written); anything else is refused.
// Without a Commit the temporary file is removed.
class Replacement {
 public:
  explicit Replacement(const std::string& path);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Nothing when it could not be made (Commit then gives the reason).
  std::FILE* file() const { return f_; }
  // Closes it and puts it in its place; false with `problem`.
  bool Commit(std::string& problem);

 private:
  std::string path_, temporary_, problem_;
  std::FILE* f_ = nullptr;
  bool done_ = false;
};

}  // namespace brunsvoll::campaign
