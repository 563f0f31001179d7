// What the workbench remembers between runs: the port and its line settings,
// the file names, the working folder, the check's tolerance, the acquisition
// interval, the windows' places, the results window's size and the campaign's
// history file. Plain values, each present only when it
// was remembered; the desktop program keeps them in the user's settings file
// as texts by key (the window adapter moves the texts), and this core reads
// and validates those texts. Adding a value is one member and one row of the field table
// in user_settings.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_settings.h"

namespace brunsvoll {

// Where a window's frame (its title bar's top-left corner) stands on the
// screen.
struct WindowPlace {
  int left = 0;
  int top = 0;
  bool operator==(const WindowPlace&) const = default;
};

// The size of a window's client area.
struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct UserSettings {
  std::optional<std::string> port;        // "COM port"
  std::optional<LineSettings> line;       // "Port settings"
  std::optional<std::string> script;      // "asm file"
  std::optional<std::string> binary;      // "bin file"
  std::optional<std::string> folder;      // the working folder, an absolute path
  std::optional<std::int32_t> tolerance;  // set by "Check tolerance...", 0 or more
  std::optional<std::int32_t> interval;   // "Acquisition interval...", in ms
  std::optional<WindowPlace> main_window;
  std::optional<WindowPlace> graph_window;  // where "Graphical view" opens its windows
  std::optional<std::string> campaign_history;  // "Run campaign"'s history file ("": none)
  std::optional<WindowSize> campaign_window;  // the size "Campaign results" opens at
  bool operator==(const UserSettings&) const = default;
};

// The settings file's texts by key ("Port/name"); names are bytes.
using SettingsTexts = std::map<std::string, std::string>;

// The keys of every value, in the order of the field table.
std::vector<std::string> UserSettingsKeys();

struct SettingsReading {
  UserSettings settings;
  std::vector<std::string> ignored;  // the keys whose texts did not fit, in key order
};

// The values whose texts fit; a key that is missing leaves its value absent,
// a text that does not fit is ignored (and named), unknown keys are left
// alone.
SettingsReading ReadUserSettings(const SettingsTexts& texts);

// The texts of the values present.
SettingsTexts UserSettingsTexts(const UserSettings& settings);

// The longest text a value may have: an edit box holds no more characters.
inline constexpr std::size_t kMaxSettingBytes = 32767;

// The acquisition interval a kept value may have, in ms (the interval
// dialog's range).
inline constexpr std::int32_t kKeptIntervalLow = 20;
inline constexpr std::int32_t kKeptIntervalHigh = 1000;

// The place's text, "LEFT TOP" ("10 100"), and back; places lie within
// kMaxPlace of the origin.
inline constexpr int kMaxPlace = 100000;
std::string PlaceText(const WindowPlace& place);
std::optional<WindowPlace> ParsePlace(std::string_view text);

// The size's text, "WIDTH HEIGHT" ("1200 700"), and back; each from 1 to
// kMaxPlace.
std::string SizeText(const WindowSize& size);
std::optional<WindowSize> ParseSize(std::string_view text);

}  // namespace brunsvoll
