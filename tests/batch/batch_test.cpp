// brunsvoll-batch as outside checks use it: a script on standard input, the
// log on standard output, everything else on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

// Two commands end in CRLF and the others in LF, and the comment and the empty line leave nothing
// in the output. A carriage return kept in Edit1 would make the file name "s.asm\r", and the first
// conversion would not find its file.
TEST(Batch, ConvertsAFileAndReportsOnBothStreams) {
  TempDir dir;
  // The space and the line break only separate digits: 12 34 56 become the three bytes read back
  // at the end.
  dir.Write("s.asm", "12 34\n56");
  const auto r = RunBatch(
      "# convert a script\r\n"
      "set Edit1 s.asm\r\n"
      "set Edit3 s.bin\n"
      "\n"
      "press Button2\n"
      "press Button2\n"
      "print Edit2\n"
      "print Memo1\n"
      "press Button3\n"
      "set Edit1 missing.asm\n"
      "press Button2\n"
      "print Button2\n"
      "print Button3\n"
      "print CheckBox1\n"
      "check CheckBox1\n"
      "print CheckBox1\n"
      "print RadioButton7\n"
      "check RadioButton1\n"
      "print RadioButton7\n"
      "print GroupBox1\n"
      "print Exit1\n"
      "print Timer1\n"
      "print Form2\n"
      "print Label4\n",
      dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // The whole of standard error is compared, so a missing, extra or reordered line fails the test.
  // Pressing a disabled button and converting a missing file are both reported without stopping
  // the script. The line breaks inside the message come out escaped, which keeps it on one line.
  // Checking RadioButton1 unchecks RadioButton7, so the two exclude each other.
  EXPECT_EQ(r.err,
            "status: 3 bytes converted to binary\n"
            "status: 3 bytes converted to binary\n"
            "print: Edit2=3 bytes converted to binary\n"
            "print: Memo1=1\n"
            "disabled: Button3\n"
            "message: Error: File does not exist\\n\\rPlease check file name\n"
            "print: Button2=enabled\n"
            "print: Button3=disabled\n"
            "print: CheckBox1=unchecked\n"
            "print: CheckBox1=checked\n"
            "print: RadioButton7=checked\n"
            "print: RadioButton7=unchecked\n"
            "print: GroupBox1=Conversion type\n"
            "print: Exit1=Exit\n"
            "print: Timer1=disabled\n"
            "print: Form2=hidden\n"
            "print: Label4= re1\n");
  // Read after the script has ended, so this also shows that the failed conversion of missing.asm
  // left the earlier output as it was.
  EXPECT_EQ(ReadFile(dir / "s.bin"), "\x12\x34\x56");
}

TEST(Batch, SetKeepsTrailingSpacesAndEmptiesWithoutText) {
  TempDir dir;
  // The value is the rest of the line after the one space that follows the name, inner and
  // trailing spaces included. A bare set empties the box and is no error.
  const auto r = RunBatch("set Edit4 com 7  \nprint Edit4\nset Edit4\nprint Edit4\n", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "print: Edit4=com 7  \nprint: Edit4=\n");
}

TEST(Batch, ScriptErrorsStopWithStatusTwo) {
  TempDir dir;
  const struct {
    const char* name;
    std::string script;
    // The exact text of standard error from the failing line on, with the line number counted from
    // 1.
    std::string reason;
  } cases[] = {
      {"an unknown control stops at its line, after what ran",
       "print Edit2\npress Button99\nprint Edit2\n",
       "batch: line 2: unknown control: Button99\n"
       "detail: the command controls lists every control's name\n"},
      {"an unknown command", "frobnicate Edit2\n", "batch: line 1: unknown command: frobnicate\n"},
      {"a radio button cannot be unchecked", "uncheck RadioButton8\n",
       "batch: line 1: uncheck does not fit a radio button: RadioButton8\n"},
      {"set on a button", "set Button2 x\n", "batch: line 1: set needs an edit box: Button2\n"},
      {"check on an edit box", "check Edit1\n", "batch: line 1: check needs a check box: Edit1\n"},
      {"wait with a word", "wait soon\n",
       "batch: line 1: wait needs a number of milliseconds: soon\n"},
      {"wait with a negative number", "wait -5\n",
       "batch: line 1: wait needs a number of milliseconds: -5\n"},
      {"answer with neither yes nor no", "answer maybe\n",
       "batch: line 1: answer needs yes or no\n"},
  };
  for (const auto& c : cases) {
    const auto r = RunBatch(c.script, dir.path());
    EXPECT_EQ(r.status, 2) << c.name << ": " << c.script;
    // Searching backwards from index 0 can match only at the start, so this asks whether the
    // script begins with print. Only the first case does: its first print runs before the error,
    // and its second must leave no line.
    const std::string prefix = c.script.rfind("print", 0) == 0 ? "print: Edit2=\n" : "";
    EXPECT_EQ(r.err, prefix + c.reason) << c.name << ": " << c.script;
  }
}

TEST(Batch, ConfirmedExitEndsTheScript) {
  TempDir dir;
  // The first press finds no answer queued and the second takes the no; the script goes on after
  // both. The third takes a yes and ends it, so the last print never shows and the spare yes does
  // no harm. Had an earlier press quit, there would be fewer than three confirm lines.
  const auto r = RunBatch(
      "press Exit1\n"
      "answer no\n"
      "press Exit1\n"
      "answer yes\n"
      "answer yes\n"
      "press Exit1\n"
      "print Edit2\n",
      dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "confirm: Confirm: Sure to quit?\n"
            "confirm: Confirm: Sure to quit?\n"
            "confirm: Confirm: Sure to quit?\n");
}

TEST(Batch, ChoicesAreTakenRelativeToTheWorkingDirectory) {
  TempDir dir;
  dir.Write("a.asm", "AB");
  // Each press of a file button takes the next queued choice. The cancel goes to the first press,
  // so Edit1 still shows the text it started with, and the second press takes a.asm. The folder
  // sub is never created: the path is tidied as text to a.asm in the working directory.
  const auto r = RunBatch(
      "cancel\n"
      "choose a.asm\n"
      "press Button1\n"
      "print Edit1\n"
      "press Button1\n"
      "print Edit1\n"
      "choose sub/../a.asm\n"
      "press Button8\n"
      "print Edit3\n",
      dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "print: Edit1=D:\\\\temp\\\\quandor\\\\MIPS\\\\src\\\\test01.asm\n"
            "print: Edit1=" +
                dir.path() +
                "/a.asm\n"
                "print: Edit3=" +
                dir.path() + "/a.asm\n");
}

TEST(Batch, ReadsTheScriptFromAFileArgument) {
  TempDir dir;
  const std::string script = dir.Write("script.txt", "press Button12\nprint Memo1\nwait 10\n");
  // Standard input is empty here, so the printed line can only come from the file named as
  // argument.
  auto r = RunBatch("", dir.path(), {script});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "print: Memo1=0\n");
  // A script file that cannot be found gives 2, the same status as an error in a script.
  r = RunBatch("", dir.path(), {dir / "missing.txt"});
  EXPECT_EQ(r.status, 2);
}

// `controls` lists the names, kinds and captions of both windows' controls,
// and every name it lists is one the other commands find.
TEST(Batch, ControlsListsTheNamesTheCommandsFind) {
  TempDir dir;
  const auto r = RunBatch("controls\n", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  std::vector<std::string> lines;
  std::istringstream err(r.err);
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  // Whole lines are compared, so a control without a caption must end right after its kind, as
  // Edit4 and Memo1 do. Controls of the second window carry the prefix Form2., which keeps its
  // Button1 apart from the main window's.
  for (const char* expected : {
           "control: Form1 window Brunsvoll v0.1",
           "control: Button18 button Graphical view",
           "control: Edit4 edit",
           "control: Label3 label COM port",
           "control: CheckBox132 checkbox 18 bit",
           "control: RadioButton8 radiobutton FFT",
           "control: GroupBox1 groupbox Conversion type",
           "control: Memo1 log",
           "control: File1 menu File",
           "control: Save1 menuitem Save",
           "control: Checktolerance1 menuitem Check tolerance...",
           "control: Timer1 timer",
           "control: Form2 window Graphical view",
           "control: Form2.Button1 button Update",
           "control: Form2.Edit1 edit",
       })
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;

  std::string prints;
  std::set<std::string> names;
  for (const std::string& line : lines) {
    // The name is cut out from index 9, the length of "control: ", so a line without that prefix
    // must stop the test here. In "control: Form2.Button1 button Update" the next space is at 22,
    // which gives the 13 characters of Form2.Button1.
    ASSERT_EQ(line.rfind("control: ", 0), 0u) << line;
    const std::string name = line.substr(9, line.find(' ', 9) - 9);
    EXPECT_TRUE(names.insert(name).second) << "listed twice: " << name;
    prints += "print " + name + "\n";
  }
  // One print for each listed name goes into a single script. An unknown name would stop it with
  // status 2 and a batch: line, so status 0 means that every name was found.
  const auto printed = RunBatch(prints, dir.path());
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.err.find("batch: "), std::string::npos) << printed.err;
}

TEST(Batch, AnUnknownControlPointsToControls) {
  TempDir dir;
  // Save is the caption of the menu item Save1; controls are found by name, not by caption.
  const auto r = RunBatch("press Save\n", dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "batch: line 1: unknown control: Save\n"
            "detail: the command controls lists every control's name\n");
}

// Standard error as a nightly job gets it: no runtime folder in the
// environment, and Qt's diagnostics not filtered by the test. Qt's notes
// that no script can act on stay out; its real warnings (here: a style that
// does not exist) stay in, as qt: lines.
TEST(Batch, StandardErrorCarriesNoQtNoise) {
  TempDir dir;
  const auto run = [&dir](const std::vector<std::string>& env) {
    std::vector<std::string> argv{"/usr/bin/env",      "-u",       "XDG_RUNTIME_DIR",          "-u",
                                  "QT_STYLE_OVERRIDE", "LC_ALL=C", "QT_QPA_PLATFORM=offscreen"};
    // env takes its -u options first, then assignments, then the program, so the extra variables
    // have to go in before the program's path. An assignment also wins over the -u for the same
    // name, which lets the second run set the style again.
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(BRUNSVOLL_BATCH);
    return RunProcess(argv, "press Button18\nwait 10\nprint Form2\n", dir.path(), {}, 60);
  };
  const auto quiet = run({});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "print: Form2=shown\n");

  const auto warned = run({"QT_STYLE_OVERRIDE=nostyle"});
  EXPECT_EQ(warned.status, 0);
  const std::string warning = "qt: QApplication: invalid style override 'nostyle' passed";
  EXPECT_EQ(warned.err.substr(0, warning.size()), warning) << warned.err;
  // Only the start of Qt's warning is compared above; the rest of that line is left open. Without
  // any line break npos + 1 wraps to 0, and the whole text is compared and shown.
  const std::size_t second_line = warned.err.find('\n') + 1;
  EXPECT_EQ(warned.err.substr(second_line), "print: Form2=shown\n") << warned.err;
}

}  // namespace
}  // namespace brunsvoll::testing
