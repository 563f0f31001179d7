#include "history/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/failure_reasons.h"
#include "history/schema.h"

namespace brunsvoll::history {
namespace {

constexpr char kMagic[] = "SQLite format 3";  // and its terminating zero: 16 bytes
constexpr std::size_t kHeaderBytes = 108;     // the database header and page 1's b-tree header

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

PathCheck Refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

PathCheck Missing(const std::string& path, bool writing) {
  if (!writing) return Refused(SystemReason(ENOENT));
  const std::string folder = FolderOf(path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return Refused("its folder: " + SystemReason(errno));
  if (!S_ISDIR(st.st_mode)) return Refused("its folder " + folder + " is not a folder");
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return Refused("its folder cannot be written: " + SystemReason(errno));
  return {FileState::kMissing, ""};
}

// Reads up to kHeaderBytes from the start; the number read, or -1.
ssize_t ReadHeader(int fd, std::array<std::uint8_t, kHeaderBytes>& header) {
  std::size_t got = 0;
  while (got < header.size()) {
    const ssize_t n =
        ::pread(fd, header.data() + got, header.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

PathCheck FromHeader(const std::array<std::uint8_t, kHeaderBytes>& h, std::size_t got) {
  if (got < 100 || std::memcmp(h.data(), kMagic, sizeof kMagic) != 0)
    return Refused("it is not an SQLite database");
  if (BigEndian32(&h[68]) != kApplicationId) {
    // Page 1 a leaf of the schema table with no cells: no tables in the file
    // itself. A history just made by another program may still have its
    // schema and its header's marks only in its log (WAL): SQLite, which
    // reads the log, decides.
    const bool no_tables = got >= kHeaderBytes && h[100] == 0x0D && h[103] == 0 && h[104] == 0;
    if (no_tables) return {FileState::kEmpty, ""};
    return Refused("it is an SQLite database, but not a Brunsvoll history (another schema)");
  }
  const std::uint32_t version = BigEndian32(&h[60]);
  if (version > static_cast<std::uint32_t>(kSchemaVersion))
    return Refused("its schema version " + std::to_string(version) +
                   " is newer than this program's (" + std::to_string(kSchemaVersion) +
                   "): a newer Brunsvoll wrote it");
  return {FileState::kHistory, ""};
}

}  // namespace

bool HasLog(const std::string& path) {
  struct stat st {};
  return ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

PathCheck CheckHistoryPath(const std::string& path, bool writing) {
  if (path.empty()) return Refused("no file name given");
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Missing(path, writing);
    return Refused(SystemReason(errno));
  }
  if (S_ISDIR(st.st_mode)) return Refused("it is a folder");
  if (!S_ISREG(st.st_mode)) return Refused("it is not a regular file");
  // The file's own permission says read-only, whoever runs the program
  // (root may write anyway, but should not).
  if (writing && (st.st_mode & 0222) == 0) return Refused("it is read-only");
  int fd;
  do fd = ::open(path.c_str(), (writing ? O_RDWR : O_RDONLY) | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return Refused(errno == EROFS ? "it is read-only: " + SystemReason(errno)
                                  : SystemReason(errno));
  std::array<std::uint8_t, kHeaderBytes> header{};
  const ssize_t got = ReadHeader(fd, header);
  const int read_error = errno;
  ::close(fd);
  if (got < 0) return Refused(SystemReason(read_error));
  if (got == 0) return {FileState::kEmpty, ""};
  if (writing && ::access(FolderOf(path).c_str(), W_OK | X_OK) != 0)
    return Refused("its folder cannot be written: " + SystemReason(errno));
  return FromHeader(header, static_cast<std::size_t>(got));
}

}  // namespace brunsvoll::history
