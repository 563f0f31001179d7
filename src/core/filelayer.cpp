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

  Result<std::size_t> ReadByte(std::uint8_t& byte) override {
    if (pos_ == len_) {
      if (error_ != 0) return {error_};
      ssize_t n;
      do n = ::read(fd_, buffer_, sizeof buffer_);
      while (n < 0 && errno == EINTR);
      if (n < 0) {
        error_ = errno;
        return {error_};
      }
      if (n == 0) return {0, 0};
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
    }
    byte = buffer_[pos_++];
    return {0, 1};
  }

  Result<std::size_t> Write(const void* data, std::size_t count) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd_, p + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return {n < 0 ? errno : EIO, done};
      done += static_cast<std::size_t>(n);
    }
    return {0, done};
  }

  long long Size() override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  }

 private:
  int fd_;
  int error_ = 0;  // the read error, reported again by every later read
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint8_t buffer_[65536];
};

// Closes `fd` and fails with `error`.
Result<int> CloseFailing(int fd, int error) {
  ::close(fd);
  return {error, -1};
}

// Opens without blocking (a FIFO would otherwise wait for a writer), accepts
// only a regular file, takes the exclusive lock, then switches to blocking IO.
// The descriptor.
Result<int> OpenLocked(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return {errno, -1};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return CloseFailing(fd, errno);
  if (!S_ISREG(st.st_mode)) return CloseFailing(fd, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return CloseFailing(fd, errno);
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return {0, fd};
}

// Writes all of `count` bytes, retrying interrupted and short writes.
Result<> WriteAll(int fd, const void* data, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    const ssize_t n = ::write(fd, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {n < 0 ? errno : EIO};
    p += n;
    count -= static_cast<std::size_t>(n);
  }
  return {};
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

  Result<> Write(const void* data, std::size_t count) override {
    if (const Result<> done = Done(); !done) return done;
    const Result<> written = WriteAll(fd_, data, count);
    error_ = written.error;
    return written;
  }

  Result<> Commit() override {
    if (const Result<> done = Done(); !done) return done;
    if (::fsync(fd_) != 0) return Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail(errno);
    // The name may have changed since the target was looked at: a FIFO, a
    // device or a folder there now is never replaced.
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
    committed_ = true;
    // The rename itself is made durable through the folder.
    const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return {};
  }

 private:
  Result<> Fail(int error) {
    error_ = error;
    return {error};
  }
  // Fails once the file has failed, with the first failure's reason, or
  // once it is committed (its descriptor is gone: EIO).
  Result<> Done() const { return {error_ != 0 ? error_ : committed_ ? EIO : 0}; }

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

// The file a chain of symbolic links ends at, which need not exist yet: a
// relative link is read from its own folder. At most kMaxLinks links are
// followed, as the system does, so a loop ends with ELOOP.
Result<std::string> LinkTarget(std::string path) {
  constexpr int kMaxLinks = 40;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return {0, path};
      return {errno};
    }
    if (!S_ISLNK(st.st_mode)) return {0, path};
    if (hops == kMaxLinks) return {ELOOP};
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return {errno};
    if (static_cast<std::size_t>(n) >= target.size()) return {ENAMETOOLONG};
    const std::string next(target.data(), static_cast<std::size_t>(n));
    path = !next.empty() && next[0] == '/' ? next : FolderOf(path) + "/" + next;
  }
}

// The temporary file beside `target`: "." + its name + ".XXXXXX", the name
// cut so that the whole fits the folder's longest name.
std::string TemporaryName(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = target.substr(0, slash + 1);
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t room = (longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX) - 8;
  return folder + "." + target.substr(slash + 1, room) + ".XXXXXX";
}

}  // namespace

Result<std::unique_ptr<ReplacingFile>> FileLayer::CreateReplacing(const std::string& path) {
  const Result<std::string> resolved = LinkTarget(AbsolutePath(path));
  if (!resolved) return {resolved.error};
  std::string target = resolved.value;
  struct stat st {};
  mode_t mode = DefaultCreationMode();
  int target_lock = -1;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return {S_ISDIR(st.st_mode) ? EISDIR : EINVAL};
    mode = st.st_mode & 07777;
    // The target's lock: another opener that locks it keeps it from being
    // replaced under them. What was opened is checked again, in case the
    // name changed since it was looked at.
    target_lock = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    int error = 0;
    if (target_lock < 0 || ::fstat(target_lock, &opened) != 0)
      error = errno;
    else if (!S_ISREG(opened.st_mode))
      error = S_ISDIR(opened.st_mode) ? EISDIR : EINVAL;
    else if (::flock(target_lock, LOCK_EX | LOCK_NB) != 0)
      error = errno;
    if (error != 0) {
      if (target_lock >= 0) ::close(target_lock);
      return {error == ELOOP ? EINVAL : error};  // ELOOP: a link there now
    }
  } else if (errno != ENOENT) {
    return {errno};
  }
  std::string temp = TemporaryName(target);
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (target_lock >= 0) ::close(target_lock);
    return {error};
  }
  if (::fchmod(fd, mode) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    if (target_lock >= 0) ::close(target_lock);
    return {error};
  }
  return {
      0, std::make_unique<PosixReplacingFile>(fd, std::move(temp), std::move(target), target_lock)};
}

bool FileLayer::FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Result<std::unique_ptr<File>> FileLayer::OpenRead(const std::string& path) {
  const Result<int> fd = OpenLocked(path, O_RDONLY);
  if (!fd) return {fd.error};
  return {0, std::make_unique<PosixFile>(fd.value)};
}

Result<std::unique_ptr<File>> FileLayer::CreateAnew(const std::string& path) {
  // Never O_TRUNC: the name may be a file that is open (and locked) for
  // reading, and it must keep its bytes. Empty it only once the lock is ours.
  const Result<int> fd = OpenLocked(path, O_RDWR | O_CREAT);
  if (!fd) return {fd.error};
  if (::ftruncate(fd.value, 0) != 0) return {CloseFailing(fd.value, errno).error};
  return {0, std::make_unique<PosixFile>(fd.value)};
}

std::string FileLayer::CurrentDirectory() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

Result<> FileLayer::SetCurrentDirectory(const std::string& path) {
  return {::chdir(path.c_str()) == 0 ? 0 : errno};
}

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
