// A temporary folder for a test's real files, removed with everything in it.
#pragma once

#include <string>
#include <vector>

namespace brunsvoll::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes `bytes` to the file `name` in the folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;

  // Makes the character device `name` in the folder with the numbers of one
  // of the machine's harmless devices and returns its path, so that a test
  // meets a device without opening the machine's own nodes. Throws when the
  // node cannot be made.
  enum class Device { kNull, kZero, kFull };
  std::string MakeDevice(const std::string& name, Device device) const;

 private:
  std::string path_;
};

// A temporary folder that is the working directory while it lives; the
// directory the test had is restored afterwards.
class InTempDir {
 public:
  InTempDir();
  ~InTempDir();
  InTempDir(const InTempDir&) = delete;
  InTempDir& operator=(const InTempDir&) = delete;
  TempDir dir;

 private:
  std::string start_;
};

// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> Entries(const std::string& folder);

}  // namespace brunsvoll::testing
