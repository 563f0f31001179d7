// brunsvoll-batch's options: --help (the source of its manual page) and
// --version answer without running a script, and every other argument is
// still a script's name; and the desktop program's kept settings never
// reach a script.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

const std::string kVersionLine = std::string("brunsvoll-batch ") + BRUNSVOLL_VERSION + "\n";
const std::string kUsageError = "batch: usage: brunsvoll-batch [SCRIPT]\n";

TEST(BatchOptions, HelpAndVersionAnswerAndEveryOtherArgumentStaysAScript) {
  TempDir dir;
  dir.Write("--help", "print Edit4\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out_start;  // the whole of standard output, or its first line for --help
    std::string err;
  } cases[] = {
      {"--help shows the usage first", {"--help"}, 0, "Usage: brunsvoll-batch [SCRIPT | -]\n", ""},
      {"--version shows the name and the version", {"--version"}, 0, kVersionLine, ""},
      {"an option and more is still the usage error", {"--help", "x"}, 2, "", kUsageError},
      {"two scripts are the usage error", {"a", "b"}, 2, "", kUsageError},
      {"a script named like an option runs as ./--help",
       {"./--help"},
       0,
       "",
       "print: Edit4=COM7\n"},
  };
  for (const auto& c : cases) {
    const auto r = RunBatch("", dir.path(), c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    const bool help = c.args[0] == "--help";
    EXPECT_EQ(help ? r.out.substr(0, c.out_start.size()) : r.out, c.out_start) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// A help or version text that cannot be written is a failure, not a success.
TEST(BatchOptions, AnUnwritableStandardOutputFails) {
  TempDir dir;
  for (const char* option : {"--help", "--version"}) {
    const auto r = RunProcess(
        {"/bin/sh", "-c", std::string("exec '") + BRUNSVOLL_BATCH + "' " + option + " >/dev/full"},
        "", dir.path());
    EXPECT_EQ(r.status, 1) << option;
  }
}

// The commands of the batch chapter's table of script commands (the table
// headed "| Command | Effect |"), by their first word.
std::set<std::string> DocumentedCommands() {
  std::ifstream chapter(BRUNSVOLL_BATCH_DOC);
  std::set<std::string> commands;
  std::string line;
  bool in_table = false;
  while (std::getline(chapter, line)) {
    if (line == "| Command | Effect |") in_table = true;
    else if (line.rfind('|', 0) != 0) in_table = false;
    if (!in_table || line.rfind("| `", 0) != 0) continue;
    const std::string cell = line.substr(1, line.find('|', 1) - 1);
    for (std::size_t open = cell.find('`'); open != std::string::npos;) {
      const std::size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      const std::string code = cell.substr(open + 1, close - open - 1);
      commands.insert(code.substr(0, code.find(' ')));
      open = cell.find('`', close + 1);
    }
  }
  return commands;
}

TEST(BatchOptions, HelpListsEveryCommandOfTheBatchChapter) {
  TempDir dir;
  const auto r = RunBatch("", dir.path(), {"--help"});
  ASSERT_EQ(r.status, 0);
  std::set<std::string> listed;  // the first words of the lines under "Commands:"
  std::istringstream lines(r.out);
  std::string line;
  bool in_commands = false;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != ' ') in_commands = line == "Commands:";
    if (in_commands && line.rfind("  ", 0) == 0 && line[2] != ' ')
      listed.insert(line.substr(2, line.find(' ', 2) - 2));
  }
  const std::set<std::string> documented = DocumentedCommands();
  ASSERT_TRUE(documented.count("set") && documented.count("print"))
      << "the table of commands in " << BRUNSVOLL_BATCH_DOC << " was not found";
  for (const std::string& command : documented)
    EXPECT_TRUE(listed.count(command)) << "--help does not list the command " << command;
  for (const std::string& command : listed)
    EXPECT_TRUE(documented.count(command))
        << "--help lists " << command << ", which docs/batch.md lacks";
  for (const char* text : {"Exit status:", "\n  0  ", "\n  2  ", "--help", "--version"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

// A script starts from the start values whatever the desktop program kept,
// and leaves the settings file as it found it (or absent), so scripts stay
// reproducible.
TEST(BatchOptions, TheKeptSettingsAreNeitherReadNorWritten) {
  TempDir dir, config, empty;
  ASSERT_EQ(mkdir((config / "brunsvoll").c_str(), 0700), 0);
  const std::string kept =
      "[Port]\nname=COM9\n[Files]\nscript=/boards/new.asm\n[Check]\ntolerance=5\n";
  config.Write("brunsvoll/brunsvoll.ini", kept);
  const std::string script =
      "print Edit4\nprint Edit1\nset Edit4 COM5\nenter 9\npress Checktolerance1\n";
  auto r = RunBatchWith({}, script, dir.path(), {}, {"XDG_CONFIG_HOME=" + config.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("print: Edit4=COM7\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("print: Edit1=D:"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(config / "brunsvoll/brunsvoll.ini"), kept);
  r = RunBatchWith({}, script, dir.path(), {}, {"XDG_CONFIG_HOME=" + empty.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Entries(empty.path()).empty()) << "nothing written";
}

}  // namespace
}  // namespace brunsvoll::testing
