// The file services the program needs, over POSIX.
//
// Files are never shared: an open file holds an exclusive flock, so a second
// opener (in this program or in another that locks) fails, as does creating a
// file that is open for reading elsewhere, including through a link. Only
// regular files are opened; a folder, FIFO or device is refused without
// blocking. The virtual interface lets tests reach failures that a real file
// system does not offer on demand.
//
// Every operation that can fail returns a Result (core/result.h) with the
// failure's errno: the system's own, or, for the layer's refusals,
// EWOULDBLOCK for a lock held elsewhere, EISDIR for a folder and EINVAL for
// a FIFO, device or socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"

namespace brunsvoll {

class File {
 public:
  virtual ~File() = default;  // closes the file and releases its lock
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads one byte: the count read is 1, or 0 at end of file. A read error
  // fails, and so does every read after it.
  virtual Result<std::size_t> ReadByte(std::uint8_t& byte) = 0;
  // Writes all `count` bytes in order. The count written is less than
  // `count` only when the write failed.
  virtual Result<std::size_t> Write(const void* data, std::size_t count) = 0;
  // The file's size in bytes when it was asked, or -1 when unknown.
  virtual long long Size() { return -1; }
};

// A file written beside its target and put in the target's place only when
// committed, so that the target holds either its old bytes or all the new
// ones, never a part. Destroying it uncommitted removes what was written.
class ReplacingFile {
 public:
  virtual ~ReplacingFile() = default;
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Appends `count` bytes; fails when they could not all be written. After
  // a failure nothing more is written, and every later call fails with the
  // first failure's reason.
  virtual Result<> Write(const void* data, std::size_t count) = 0;
  // Makes every byte durable, then puts the file in the target's place.
  // Fails (the target untouched, the new file removed) on any failure.
  virtual Result<> Commit() = 0;
};

class FileLayer {
 public:
  virtual ~FileLayer() = default;

  // True only for an existing name that is not a folder.
  virtual bool FileExists(const std::string& path);
  // An existing regular file, for reading, locked.
  virtual Result<std::unique_ptr<File>> OpenRead(const std::string& path);
  // A regular file for reading and writing, created or emptied, locked. An
  // existing file is emptied only once its lock is held.
  virtual Result<std::unique_ptr<File>> CreateAnew(const std::string& path);

  // A file that replaces `path` when committed. The target must be a regular
  // file or a new name; a symbolic link is followed and the file it names is
  // replaced. An existing target is locked until the new file has taken its
  // place, and the new file keeps its permissions (a new one gets the
  // usual 0666 less the umask). Nothing blocks: a FIFO, folder or device
  // target is refused.
  virtual Result<std::unique_ptr<ReplacingFile>> CreateReplacing(const std::string& path);

  virtual std::string CurrentDirectory();
  virtual Result<> SetCurrentDirectory(const std::string& path);
};

// The process's POSIX file layer.
FileLayer& PosixFiles();

// Every program that writes files calls this once at start-up: a write past
// the file-size limit (RLIMIT_FSIZE, "ulimit -f") then fails with EFBIG and
// is reported as any failed write, instead of SIGXFSZ ending the process
// with the file cut and nothing said.
void IgnoreFileSizeSignal();

// `path` made absolute against `base` (the working directory when empty),
// with "." and ".." steps and doubled slashes removed lexically.
std::string AbsolutePath(const std::string& path, const std::string& base = {});
// The folder part of an absolute path ("/a/b" for "/a/b/c.asm").
std::string FolderOf(const std::string& path);

}  // namespace brunsvoll
