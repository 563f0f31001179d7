// The desktop program's settings file: what the user last had in the boxes,
// the working folder, the tolerance and the windows' places, kept between
// runs in the user's configuration folder as an INI file of Qt's settings
// ($XDG_CONFIG_HOME/brunsvoll/brunsvoll.ini, ~/.config when that is unset).
// The file is read and replaced only when it is a regular file or a link
// (chain) to one (core/settings_file.h); anything else in its place is left
// as it is, and the run's settings are not kept. The values are read and
// checked by the Qt-free core (core/user_settings.h); this adapter moves
// their texts and puts them into the window and back. The batch driver
// never uses it.
#pragma once

#include <string>

#include "core/user_settings.h"

class TForm1;

namespace brunsvoll {

class Application;

struct KeptSettings {
  UserSettings settings;
  // For the status line when not all of the file could be used ("" when
  // all was), and whether the file may be written at the end: one that
  // cannot be read as settings, or is no regular file, is left as it is.
  std::string note;
  bool writable = true;
};

// The path of the settings file.
std::string SettingsFilePath();

// Reads the settings file; a missing file gives no values and no note.
KeptSettings ReadKeptSettings();

// Writes `settings` into the settings file, keeping any other keys it has;
// a value that is absent is removed. False when it could not be written,
// or was not, as the name no longer holds a regular file (or nothing).
bool WriteKeptSettings(const UserSettings& settings);

// Puts the values into the window (before it is shown) and the workspace;
// a working folder that is gone is named in `note`.
void RestoreSettings(TForm1& form, Application& app, const UserSettings& settings,
                     std::string& note);

// What the window holds now, to be kept.
UserSettings CurrentSettings(TForm1& form, Application& app);

}  // namespace brunsvoll
