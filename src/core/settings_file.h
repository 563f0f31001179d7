// The desktop program's kept settings file on disk: its name, what stands
// there, its bytes, and their replacement. Only a regular file, or one that
// a chain of symbolic links ends at (a dotfiles set-up), is read or written;
// a folder, FIFO, device or socket in its place, or a link to one or to
// nothing, is never opened to wait on, never replaced and never written.
// The window adapter (app/keptsettings.h) reads and writes the INI text.
#pragma once

#include <cstddef>
#include <string>

#include "core/result.h"

namespace brunsvoll {

// $XDG_CONFIG_HOME/brunsvoll/brunsvoll.ini for an absolute XDG_CONFIG_HOME,
// else $HOME/.config/brunsvoll/brunsvoll.ini (the values given as the
// environment holds them, null when unset).
std::string SettingsFilePathFor(const char* xdg_config_home, const char* home);
// The same from this process's environment.
std::string KeptSettingsFilePath();

// The largest settings file read: the values the program keeps take a few
// hundred bytes, and at most 32 KiB each.
inline constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;

// What stands at the settings file's name.
enum class SettingsFileState {
  kMissing,  // nothing: no bytes to read, and a new file may be made there
  kRegular,  // a regular file, or a link (chain) to one
  // Anything else is left as it is (`link` tells whether through a link):
  kFolder,
  kFifo,
  kCharacterDevice,
  kBlockDevice,
  kSocket,
  kOtherType,
  kDangling,  // a link to a name that does not exist
  kTooLarge,  // a regular file of more than kMaxSettingsFileBytes
  kFailed,    // the system refused to tell or to read: `error`
};

struct SettingsFileReading {
  SettingsFileState state = SettingsFileState::kFailed;
  bool link = false;  // the name is a symbolic link
  int error = 0;      // the errno of kFailed
  std::string bytes;  // a regular file's bytes
  // Whether the file may be read and written: missing or regular.
  bool usable() const {
    return state == SettingsFileState::kMissing || state == SettingsFileState::kRegular;
  }
};

// Reads the settings file at `path`. Nothing is opened that is not a regular
// file by its type, and the open never blocks; what was opened is checked
// again, so a name changed meanwhile is never read as a file.
SettingsFileReading ReadSettingsFile(const std::string& path);

// Puts `bytes` in the place of the settings file at `path`, making its
// folders when they are missing: a new file beside the one a chain of links
// ends at, renamed over it once all is written, so that a link stays a link.
// Refused (EINVAL, nothing written) when the name holds anything but a
// regular file or a link (chain) to one; a new name is made a file.
Result<> ReplaceSettingsFile(const std::string& path, const std::string& bytes);

}  // namespace brunsvoll
