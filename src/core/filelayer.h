// The file services the program needs, over POSIX.
//
// Files are never shared: an open file holds an exclusive flock, so a second
// opener (in this program or in another that locks) fails, as does creating a
// file that is open for reading elsewhere, including through a link. Only
// regular files are opened; a folder, FIFO or device is refused without
// blocking. The virtual interface lets tests reach failures that a real file
// system does not offer on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace brunsvoll {

class File {
 public:
  virtual ~File() = default;  // closes the file and releases its lock
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads one byte: returns 1, 0 at end of file, -1 on a read error.
  virtual int ReadByte(std::uint8_t& byte) = 0;
  // Writes all `count` bytes in order; returns how many were written, which
  // is less than `count` only when the write failed.
  virtual std::size_t Write(const void* data, std::size_t count) = 0;
};

class FileLayer {
 public:
  virtual ~FileLayer() = default;

  // True only for an existing name that is not a folder.
  virtual bool FileExists(const std::string& path);
  // An existing regular file, for reading, locked; null on failure.
  virtual std::unique_ptr<File> OpenRead(const std::string& path);
  // A regular file for reading and writing, created or emptied, locked. An
  // existing file is emptied only once its lock is held. Null on failure.
  virtual std::unique_ptr<File> CreateAnew(const std::string& path);

  virtual std::string CurrentDirectory();
  virtual bool SetCurrentDirectory(const std::string& path);
};

// The process's POSIX file layer.
FileLayer& PosixFiles();

// `path` made absolute against `base` (the working directory when empty),
// with "." and ".." steps and doubled slashes removed lexically.
std::string AbsolutePath(const std::string& path, const std::string& base = {});
// The folder part of an absolute path ("/a/b" for "/a/b/c.asm").
std::string FolderOf(const std::string& path);

}  // namespace brunsvoll
