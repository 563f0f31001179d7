#include "core/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "core/filelayer.h"

namespace brunsvoll {
namespace {

constexpr char kRelativePath[] = "/brunsvoll/brunsvoll.ini";

SettingsFileState StateOf(mode_t mode) {
  if (S_ISREG(mode)) return SettingsFileState::kRegular;
  if (S_ISDIR(mode)) return SettingsFileState::kFolder;
  if (S_ISFIFO(mode)) return SettingsFileState::kFifo;
  if (S_ISCHR(mode)) return SettingsFileState::kCharacterDevice;
  if (S_ISBLK(mode)) return SettingsFileState::kBlockDevice;
  if (S_ISSOCK(mode)) return SettingsFileState::kSocket;
  return SettingsFileState::kOtherType;
}

SettingsFileReading Failed(SettingsFileReading r, int error) {
  r.state = SettingsFileState::kFailed;
  r.error = error;
  return r;
}

// What stands at `path`, by the types alone: nothing is opened.
SettingsFileReading Look(const std::string& path) {
  SettingsFileReading r;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return Failed(r, errno);
    r.state = SettingsFileState::kMissing;
    return r;
  }
  if (S_ISLNK(st.st_mode)) {
    r.link = true;
    if (::stat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return Failed(r, errno);  // ELOOP for a loop of links
      r.state = SettingsFileState::kDangling;
      return r;
    }
  }
  r.state = StateOf(st.st_mode);
  return r;
}

// Reads all of `fd`, up to one byte more than the largest settings file.
Result<> ReadAll(int fd, std::string& bytes) {
  char buffer[65536];
  while (bytes.size() <= kMaxSettingsFileBytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {errno};
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return {};
}

// Makes each missing folder of `folder`, as the system's usual 0777 less the
// umask.
Result<> MakeFolders(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || folder == "/" || ::stat(folder.c_str(), &st) == 0) return {};
  if (const Result<> parent = MakeFolders(FolderOf(folder)); !parent) return parent;
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return {errno};
  return {};
}

}  // namespace

std::string SettingsFilePathFor(const char* xdg_config_home, const char* home) {
  if (xdg_config_home && xdg_config_home[0] == '/')
    return xdg_config_home + std::string(kRelativePath);
  std::string base = home && home[0] ? home : "";
  if (base.empty()) {
    const passwd* user = ::getpwuid(::getuid());
    base = user && user->pw_dir ? user->pw_dir : "/";
  }
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/.config" + kRelativePath;
}

std::string KeptSettingsFilePath() {
  return SettingsFilePathFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

SettingsFileReading ReadSettingsFile(const std::string& path) {
  SettingsFileReading r = Look(path);
  if (r.state != SettingsFileState::kRegular) return r;
  // Never blocking, never a controlling terminal: should the name have
  // become a FIFO or a device since it was looked at, the open returns and
  // the check of what was opened refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {  // gone since: nothing to read
    r.state = SettingsFileState::kMissing;
    return r;
  }
  if (fd < 0) return Failed(r, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return Failed(r, error);
  }
  r.state = StateOf(st.st_mode);
  if (r.state == SettingsFileState::kRegular) {
    if (const Result<> read = ReadAll(fd, r.bytes); !read) r = Failed(r, read.error);
  }
  ::close(fd);
  if (r.state == SettingsFileState::kRegular && r.bytes.size() > kMaxSettingsFileBytes)
    r.state = SettingsFileState::kTooLarge;
  if (r.state != SettingsFileState::kRegular) r.bytes.clear();
  return r;
}

Result<> ReplaceSettingsFile(const std::string& path, const std::string& bytes) {
  if (!Look(path).usable()) return {EINVAL};
  if (const Result<> folders = MakeFolders(FolderOf(path)); !folders) return folders;
  // The file layer follows the links, writes beside the file they end at,
  // refuses anything but a regular file there, and renames over it.
  const Result<std::unique_ptr<ReplacingFile>> file = PosixFiles().CreateReplacing(path);
  if (!file) return {file.error};
  if (const Result<> written = file.value->Write(bytes.data(), bytes.size()); !written)
    return written;
  return file.value->Commit();
}

}  // namespace brunsvoll
