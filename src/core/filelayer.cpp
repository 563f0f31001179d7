#include "core/filelayer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

 private:
  int fd_;
  bool failed_ = false;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint8_t buffer_[65536];
};

// Opens without blocking (a FIFO would otherwise wait for a writer), accepts
// only a regular file, takes the exclusive lock, then switches to blocking IO.
int OpenLocked(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

}  // namespace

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
    ::close(fd);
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
