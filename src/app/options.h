// The desktop program's command line, read before Qt starts: `--help` and
// `--version` answer without a display, and a missing display is told in
// one line instead of Qt's abort.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brunsvoll {

// The program's own options. Every other argument is left to Qt (its
// -platform NAME and the like).
struct ProgramOptions {
  bool help = false;
  bool version = false;
  bool defaults = false;  // the start values, not the settings kept from the last run
  // The program's name and every argument that is not one of the table's,
  // in order, then a null pointer: what QApplication gets.
  std::vector<char*> qt_args;
  int qt_argc = 0;
};

// One row per option: its name, its line of --help, and the flag it sets.
// A new option is a new row and a new flag.
struct ProgramOption {
  const char* name;
  const char* help;
  bool ProgramOptions::*flag;
};

inline constexpr ProgramOption kProgramOptions[] = {
    {"--help", "show this text and exit.", &ProgramOptions::help},
    {"--version", "show the program's version and exit.", &ProgramOptions::version},
    {"--defaults", "start with the start values instead of the settings kept from the last run.",
     &ProgramOptions::defaults},
};

ProgramOptions ParseProgramOptions(int argc, char** argv);

// What happens before Qt starts: --help and --version write their texts, and
// a missing display is reported. Returns the exit status then, or nothing
// when the program goes on.
std::optional<int> AnswerBeforeQt(const ProgramOptions& options);

// The text of `brunsvoll --help` (also the source of its manual page's
// options) and of `--version`.
std::string ProgramHelp();
std::string ProgramVersion();

// Why the windows cannot be shown, or "" when they can as far as can be told
// before Qt starts: Qt's X platform (xcb, the default without a Wayland
// session) needs DISPLAY or its -display option, unless another platform is
// chosen by -platform or QT_QPA_PLATFORM.
std::string MissingDisplay(const std::vector<char*>& qt_args);

// Until the returned guard ends: Qt's diagnostics of a display it cannot
// open are held back, and when Qt gives up on it the program says so in one
// line on standard error and exits with status 2. Once QApplication stands,
// the held-back diagnostics go out as Qt would have written them.
class DisplayGuard {
 public:
  DisplayGuard();
  ~DisplayGuard();
  DisplayGuard(const DisplayGuard&) = delete;
  DisplayGuard& operator=(const DisplayGuard&) = delete;
};

// The one line and the exit status of a program that has no display.
inline constexpr int kNoDisplayStatus = 2;
void ReportNoDisplay(const std::string& why);

// Qt's note that XDG_RUNTIME_DIR is not set ("QStandardPaths:
// XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-USER'"), written at
// every start from a shell without a desktop session: Qt then makes a
// private folder of its own and goes on, so the note tells a user nothing to
// act on. From the call on it is dropped; every other diagnostic of Qt goes
// out as before. Called before QApplication is made.
void DropRuntimeFolderNote();

// The arguments QApplication leaves once it has taken its own (-platform,
// -style, -display and the others it knows) are neither the program's nor
// Qt's: the one line that names the first, or "" when none is left. The
// program then exits with kUsageStatus before any window is shown.
inline constexpr int kUsageStatus = 2;
std::string UnknownArgument(int qt_argc, char** qt_args);

}  // namespace brunsvoll
