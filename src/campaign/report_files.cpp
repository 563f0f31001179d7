#include "campaign/report_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure_reasons.h"

namespace brunsvoll::campaign {
namespace {

std::string NotRegular(mode_t mode) { return "it is " + FileKind(mode) + ", not a regular file"; }

// open() again after a signal; O_NONBLOCK keeps a FIFO from waiting for its
// other end, O_NOCTTY a terminal from becoming ours.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::string FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

int OpenRegularForReading(const std::string& path, off_t& size, std::string& problem) {
  // Looked at before it is opened: a device is never opened at all.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    problem = SystemReason(errno);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = NotRegular(st.st_mode);
    return -1;
  }
  const int fd = OpenRetrying(path, O_RDONLY);
  if (fd < 0) {
    problem = SystemReason(errno);
    return -1;
  }
  // And again once open, in case something else was put in its place.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = NotRegular(st.st_mode);
    ::close(fd);
    return -1;
  }
  size = st.st_size;
  return fd;
}

bool MayWrite(const std::string& path, bool replaced, std::string& problem) {
  struct stat st {};
  const int looked = replaced ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
  if (looked != 0 || S_ISREG(st.st_mode) || (replaced && S_ISLNK(st.st_mode))) return true;
  problem = NotRegular(st.st_mode);
  return false;
}

std::FILE* OpenRegularForWriting(const std::string& path, bool read_back, std::string& problem) {
  if (!MayWrite(path, false, problem)) return nullptr;
  const int fd = OpenRetrying(path, (read_back ? O_RDWR : O_WRONLY) | O_CREAT, 0666);
  if (fd < 0) {
    problem = SystemReason(errno);
    return nullptr;
  }
  // Emptied only once it is known to be a regular file.
  struct stat st {};
  std::FILE* f = nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    problem = NotRegular(st.st_mode);
  else if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0)
    problem = SystemReason(errno);
  else if (!(f = ::fdopen(fd, read_back ? "w+" : "w")))
    problem = SystemReason(errno);
  if (!f) ::close(fd);
  return f;
}

Replacement::Replacement(const std::string& path) : path_(path) {
  const auto slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  temporary_ = path.substr(0, name) + "." + path.substr(name) + ".new";
  if (!MayWrite(path, true, problem_)) return;
  // A new file of its own, whatever was left under the temporary name.
  ::unlink(temporary_.c_str());
  const int fd = OpenRetrying(temporary_, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd >= 0 && ::fcntl(fd, F_SETFL, 0) == 0) f_ = ::fdopen(fd, "w");
  if (!f_) {
    problem_ = SystemReason(errno);
    if (fd >= 0) ::close(fd);
  }
}

Replacement::~Replacement() {
  if (f_) std::fclose(f_);
  if (!done_) ::unlink(temporary_.c_str());
}

bool Replacement::Commit(std::string& problem) {
  if (!f_) {
    problem = problem_;
    return false;
  }
  const bool written = !std::ferror(f_);
  const bool closed = std::fclose(f_) == 0;
  f_ = nullptr;
  if (!written || !closed || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    problem = SystemReason(errno);
    ::unlink(temporary_.c_str());
    return false;
  }
  done_ = true;
  return true;
}

}  // namespace brunsvoll::campaign
