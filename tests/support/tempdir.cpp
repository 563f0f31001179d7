/*
 * Gives a test a real folder of its own and small helpers to look at files. TempDir owns the
 * folder from constructor to destructor, and InTempDir also makes it the working directory for
 * that time. Failures to set up throw, while the reading helpers return an empty result.
 */
#include "tempdir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brunsvoll::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/brunsvoll-test-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string path = *this / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string TempDir::MakeDevice(const std::string& name, Device device) const {
  // The numbers of the memory devices null (1, 3), zero (1, 5) and full (1, 7).
  const unsigned minor = device == Device::kNull ? 3 : device == Device::kZero ? 5 : 7;
  const std::string path = *this / name;
  if (mknod(path.c_str(), S_IFCHR | 0600, makedev(1, minor)) != 0)
    throw std::runtime_error("cannot make the device " + path + ": " + std::strerror(errno));
  return path;
}

InTempDir::InTempDir() {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd) || chdir(dir.path().c_str()) != 0)
    throw std::runtime_error("cannot enter " + dir.path());
  start_ = cwd;
}

InTempDir::~InTempDir() {
  // This body runs before the member `dir` is destroyed, so the process has left the folder when
  // it is removed. A destructor cannot usefully throw, and going on in the wrong directory would
  // mislead later tests.
  if (chdir(start_.c_str()) != 0) std::abort();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link exists too.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace brunsvoll::testing
