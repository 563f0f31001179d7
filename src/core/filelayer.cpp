#include "core/filelayer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace brunsvoll {
namespace {

class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  int ReadByte(std::uint8_t& byte) override {
    if (pos_ == len_) {
      if (failed_) return -1;
      ssize_t n;
      do n = ::read(fd_, buffer_, sizeof buffer_);
      while (n < 0 && errno == EINTR);
      if (n < 0) {
        failed_ = true;
        return -1;
      }
      if (n == 0) return 0;
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
    }
    byte = buffer_[pos_++];
    return 1;
  }

  std::size_t Write(const void* data, std::size_t count) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd_, p + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = EIO;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  long long Size() override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  }

 private:
  int fd_;
  bool failed_ = false;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint8_t buffer_[65536];
};

// Closes `fd` and fails with `error` in errno.
int CloseFailing(int fd, int error) {
  ::close(fd);
  errno = error;
  return -1;
}

// Opens without blocking (a FIFO would otherwise wait for a writer), accepts
// only a regular file, takes the exclusive lock, then switches to blocking IO.
int OpenLocked(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return CloseFailing(fd, errno);
  if (!S_ISREG(st.st_mode)) return CloseFailing(fd, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return CloseFailing(fd, errno);
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

// Writes all of `count` bytes, retrying interrupted and short writes.
bool WriteAll(int fd, const void* data, std::size_t count, int& error) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    const ssize_t n = ::write(fd, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

class PosixReplacingFile final : public ReplacingFile {
 public:
  PosixReplacingFile(int fd, std::string temp, std::string target, int target_lock)
      : fd_(fd), temp_(std::move(temp)), target_(std::move(target)), target_lock_(target_lock) {}
  ~PosixReplacingFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
    if (target_lock_ >= 0) ::close(target_lock_);
  }

  bool Write(const void* data, std::size_t count) override {
    if (error_ != 0 || committed_) return false;
    return WriteAll(fd_, data, count, error_);
  }

  bool Commit() override {
    if (error_ != 0 || committed_) return false;
    if (::fsync(fd_) != 0) return Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail(errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
    committed_ = true;
    // The rename itself is made durable through the folder.
    const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

  int Error() const override { return error_; }

 private:
  bool Fail(int error) {
    error_ = error;
    return false;
  }

  int fd_;
  std::string temp_;
  std::string target_;
  int target_lock_;
  int error_ = 0;
  bool committed_ = false;
};

mode_t DefaultCreationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::unique_ptr<ReplacingFile> FileLayer::CreateReplacing(const std::string& path, int& error) {
  error = 0;
  std::string target = AbsolutePath(path);
  struct stat st {};
  mode_t mode = DefaultCreationMode();
  int target_lock = -1;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved)) {
      target = resolved;
    } else if (errno != ENOENT) {
      error = errno;
      return nullptr;
    }
  }
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return nullptr;
    }
    mode = st.st_mode & 07777;
    // The target's lock: another opener that locks it keeps it from being
    // replaced under them.
    target_lock = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (target_lock < 0 || ::flock(target_lock, LOCK_EX | LOCK_NB) != 0) {
      error = errno;
      if (target_lock >= 0) ::close(target_lock);
      return nullptr;
    }
  } else if (errno != ENOENT) {
    error = errno;
    return nullptr;
  }
  const std::size_t slash = target.rfind('/');
  std::string temp = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    if (target_lock >= 0) ::close(target_lock);
    return nullptr;
  }
  if (::fchmod(fd, mode) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    if (target_lock >= 0) ::close(target_lock);
    return nullptr;
  }
  return std::make_unique<PosixReplacingFile>(fd, std::move(temp), std::move(target), target_lock);
}

bool FileLayer::FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::unique_ptr<File> FileLayer::OpenRead(const std::string& path) {
  const int fd = OpenLocked(path, O_RDONLY);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFile>(fd);
}

std::unique_ptr<File> FileLayer::CreateAnew(const std::string& path) {
  // Never O_TRUNC: the name may be a file that is open (and locked) for
  // reading, and it must keep its bytes. Empty it only once the lock is ours.
  const int fd = OpenLocked(path, O_RDWR | O_CREAT);
  if (fd < 0) return nullptr;
  if (::ftruncate(fd, 0) != 0) {
    CloseFailing(fd, errno);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

std::string FileLayer::CurrentDirectory() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

bool FileLayer::SetCurrentDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

FileLayer& PosixFiles() {
  static FileLayer layer;
  return layer;
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

std::string AbsolutePath(const std::string& path, const std::string& base) {
  std::string joined;
  if (!path.empty() && path[0] == '/') {
    joined = path;
  } else {
    joined = base.empty() ? PosixFiles().CurrentDirectory() : base;
    joined += '/';
    joined += path;
  }
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= joined.size()) {
    std::size_t j = joined.find('/', i);
    if (j == std::string::npos) j = joined.size();
    const std::string part = joined.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace brunsvoll
