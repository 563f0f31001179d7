// The desktop program's command line through the real program: --help and
// --version answer without a display, and a program with no display to show
// its window on says so in one line and exits with status 2 (not Qt's
// abort).
#include <gtest/gtest.h>

#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

// The workbench with DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE and
// QT_QPA_PLATFORM unset, then the given variables set, and killed after
// `seconds`.
ProcessResult RunWorkbench(const std::vector<std::string>& set,
                           const std::vector<std::string>& args, int seconds = 20) {
  std::vector<std::string> argv{"/usr/bin/env",    "-u", "DISPLAY",          "-u",
                                "WAYLAND_DISPLAY", "-u", "XDG_SESSION_TYPE", "-u",
                                "QT_QPA_PLATFORM"};
  argv.insert(argv.end(), set.begin(), set.end());
  argv.push_back(BRUNSVOLL_WORKBENCH);
  argv.insert(argv.end(), args.begin(), args.end());
  TempDir dir;
  return RunProcess(argv, "", dir.path(), {}, seconds);
}

const std::string kNoDisplay =
    "brunsvoll: no display to show the window on (DISPLAY is not set); brunsvoll-batch runs "
    "scripts without one\n";
// An X display that no server answers.
const std::string kDeadDisplay = ":987";

TEST(ProgramOptions, HelpVersionAndAMissingDisplayNeedNoDisplay) {
  const struct {
    const char* name;
    std::vector<std::string> set;
    std::vector<std::string> args;
    int status;
    std::string out;  // the whole of standard output, or its first line for --help
    std::string err;
  } cases[] = {
      {"--help", {}, {"--help"}, 0, "Usage: brunsvoll [OPTION]... [QT-OPTION]...\n", ""},
      {"--version", {}, {"--version"}, 0, std::string("brunsvoll ") + BRUNSVOLL_VERSION + "\n", ""},
      {"--help after a Qt option",
       {},
       {"-style", "Fusion", "--help"},
       0,
       "Usage: brunsvoll [OPTION]... [QT-OPTION]...\n",
       ""},
      {"no display", {}, {}, 2, "", kNoDisplay},
      {"an empty DISPLAY", {"DISPLAY="}, {}, 2, "", kNoDisplay},
      {"Qt's X platform chosen, no display", {"QT_QPA_PLATFORM=xcb"}, {}, 2, "", kNoDisplay},
      {"a display no server answers",
       {"DISPLAY=" + kDeadDisplay},
       {},
       2,
       "",
       "brunsvoll: no display to show the window on (cannot connect to display " + kDeadDisplay +
           "); brunsvoll-batch runs scripts without one\n"},
      {"a Wayland socket that is not there, no X display",
       {"WAYLAND_DISPLAY=no-such-wayland-socket"},
       {},
       2,
       "",
       "brunsvoll: no display to show the window on (Qt found no usable platform); "
       "brunsvoll-batch runs scripts without one\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = RunWorkbench(c.set, c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    const bool help = c.out.rfind("Usage:", 0) == 0;
    EXPECT_EQ(help ? r.out.substr(0, c.out.size()) : r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// Every option of the table appears in --help as a line of its own.
TEST(ProgramOptions, HelpListsEachOptionOnItsOwnLine) {
  const ProcessResult r = RunWorkbench({}, {"--help"});
  ASSERT_EQ(r.status, 0);
  for (const char* option : {"\n  --help ", "\n  --version ", "\n  --defaults "})
    EXPECT_NE(r.out.find(option), std::string::npos) << option << "\n" << r.out;
}

// A platform chosen on the command line or in the environment needs no X
// display: the program starts (and is stopped after two seconds).
TEST(ProgramOptions, AChosenPlatformStartsWithoutADisplay) {
  for (const auto& [set, args] : {std::pair<std::vector<std::string>, std::vector<std::string>>{
                                      {}, {"-platform", "offscreen"}},
                                  {{"QT_QPA_PLATFORM=offscreen"}, {}}}) {
    const ProcessResult r = RunWorkbench(set, args, 2);
    EXPECT_EQ(r.status, -1) << "it ended by itself: " << r.err;
  }
}

// An argument that is neither the program's nor Qt's is refused in one line
// before any window is shown, wherever it stands; Qt's own options (here on
// its offscreen platform, which needs no display) still start the program.
TEST(ProgramOptions, AnUnknownArgumentIsOneLineAndStatusTwoAndQtsOwnOptionsPass) {
  TempDir config;  // private (0700): also the runtime folder Qt asks for
  const std::vector<std::string> offscreen{"XDG_CONFIG_HOME=" + config.path(),
                                           "XDG_RUNTIME_DIR=" + config.path(),
                                           "QT_QPA_PLATFORM=offscreen"};
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;  // "": it starts, and is stopped after two seconds
  } cases[] = {
      {"an unknown option",
       {"--bogus"},
       "brunsvoll: unknown option --bogus; 'brunsvoll --help' lists the options\n"},
      {"an unknown option after Qt's and the program's",
       {"-style", "Fusion", "--defaults", "-x"},
       "brunsvoll: unknown option -x; 'brunsvoll --help' lists the options\n"},
      {"an argument",
       {"COM7"},
       "brunsvoll: unexpected argument COM7; 'brunsvoll --help' lists the options\n"},
      {"Qt's options", {"-style", "Fusion", "-reverse", "-qwindowtitle", "T", "--defaults"}, ""},
      {"Qt's options written with two dashes", {"--style=Fusion", "--platform", "offscreen"}, ""},
  };
  for (const auto& c : cases) {
    const ProcessResult r = RunWorkbench(offscreen, c.args, c.err.empty() ? 2 : 20);
    if (c.err.empty()) {
      EXPECT_EQ(r.status, -1) << c.name << ": it ended by itself: " << r.err;
      EXPECT_EQ(r.err.find("brunsvoll:"), std::string::npos) << c.name << ": " << r.err;
    } else {
      EXPECT_EQ(r.status, 2) << c.name;
      EXPECT_EQ(r.err, c.err) << c.name;
      EXPECT_EQ(r.out, "") << c.name;
    }
  }
}

// Started from a shell with no desktop session (no XDG_RUNTIME_DIR), the
// program prints nothing of Qt's runtime folder: Qt makes its own (under
// TMPDIR, here the test's folder) and the program goes on quietly.
TEST(ProgramOptions, NoRuntimeFolderIsNoNoteOnStandardError) {
  TempDir tmp;
  const ProcessResult r =
      RunWorkbench({"-u", "XDG_RUNTIME_DIR", "TMPDIR=" + tmp.path(),
                    "XDG_CONFIG_HOME=" + tmp.path(), "QT_QPA_PLATFORM=offscreen"},
                   {}, 2);
  EXPECT_EQ(r.status, -1) << "it ended by itself: " << r.err;
  EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
}

// Help and version texts that cannot be written are a failure.
TEST(ProgramOptions, AnUnwritableStandardOutputFails) {
  TempDir dir;
  for (const char* option : {"--help", "--version"}) {
    // Appended piece by piece: GCC 12 at -O3 sees a false out-of-bounds copy
    // in a chain of operator+ on a temporary string.
    std::string command = "unset DISPLAY QT_QPA_PLATFORM; exec '";
    command.append(BRUNSVOLL_WORKBENCH).append("' ").append(option).append(" >/dev/full");
    const auto r = RunProcess({"/bin/sh", "-c", command}, "", dir.path(), {}, 20);
    EXPECT_EQ(r.status, 1) << option;
  }
}

}  // namespace
}  // namespace brunsvoll::testing
