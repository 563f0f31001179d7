/*
 * Builds a list of serial port names by reading folders and following symbolic links.
 * PortNameCandidates gathers names from two folders; CompletionNames takes such a list and appends
 * the system names whose device no candidate already reaches. No port is opened and nothing is
 * kept between calls. A folder that can't be opened adds no names.
 */
#include "core/portnames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace brunsvoll {
namespace {

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsDeviceLink(const std::string& path) {
  struct stat link {
  }, target{};
  // lstat sees the link itself and stat its target, so a plain device node is refused here and a
  // dangling link by the next check.
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
  if (stat(path.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) return false;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) && std::string(resolved).rfind("/dev/", 0) == 0;
}

}  // namespace

std::vector<std::string> PortNameCandidates(const std::string& folder, const std::string& by_id) {
  std::vector<std::string> names;
  for (const auto& name : Entries(by_id)) names.push_back(by_id + "/" + name);
  for (const auto& name : Entries(folder))
    if (IsDeviceLink(folder + "/" + name)) names.push_back(name);
  return names;
}

std::vector<std::string> CompletionNames(const std::vector<std::string>& candidates,
                                         const std::vector<std::string>& system_names) {
  std::vector<std::string> names = candidates;
  std::vector<std::string> reached;
  char resolved[PATH_MAX];
  // Names are compared by resolved path: when a by-id link ends at /dev/ttyUSB0, that system name
  // is left out. A relative candidate resolves against the process's working directory.
  for (const auto& c : candidates)
    if (realpath(c.c_str(), resolved)) reached.emplace_back(resolved);
  for (const auto& s : system_names) {
    const bool led_to = realpath(s.c_str(), resolved) &&
                        std::find(reached.begin(), reached.end(), resolved) != reached.end();
    if (!led_to && std::find(names.begin(), names.end(), s) == names.end()) names.push_back(s);
  }
  return names;
}

}  // namespace brunsvoll
