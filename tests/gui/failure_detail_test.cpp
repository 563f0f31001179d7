// Failures that say why, through the main window: the four messages keep
// their texts, and the system's reason becomes the box's secondary text.
// A message with no reason is the plain box it always was.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>

#include "board.h"
#include "failing_ports.h"
#include "full_disk.h"
#include "strangers_terminal.h"
#include "tempdir.h"
#include "ui/names.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

class FailureDetail : public Workbench {
 protected:
  // Clears what the dialogs recorded before pressing, so that the expectations after it see only
  // the boxes of this one press.
  void Run(QAbstractButton* button) {
    dialogs.calls.clear();
    dialogs.details.clear();
    Press(button);
  }
  TempDir dir;
};

TEST_F(FailureDetail, ConnectRefusesAStrangersTerminalNamingItsProgram) {
  StrangersTerminal shell;
  // The expected detail contains the program's name and pid, so the test cannot go on until that
  // process is up on its terminal.
  ASSERT_TRUE(shell.Ready());
  form().Edit4->setText(NameToText(shell.name()));
  Run(form().Button4);
  EXPECT_EQ(dialogs.calls,
            (std::vector<DialogCall>{{"message", "Error", "Failure to open COM port"}}));
  EXPECT_EQ(dialogs.details,
            std::vector<std::string>{shell.name() + " is the terminal of sleep (pid " +
                                     std::to_string(shell.pid()) + "), not a board"});
  // Button3 is enabled only once a port is connected, so it serves here as the sign that the
  // refused terminal was not kept.
  EXPECT_FALSE(form().Button3->isEnabled());
  // The board's pseudo-terminal is nobody's, and is taken.
  Board board;
  form().Edit4->setText(NameToText(board.name()));
  Run(form().Button4);
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_TRUE(form().Button3->isEnabled());
}

TEST_F(FailureDetail, ConvertToBinSaysWhyAFileFailed) {
  const std::string script = dir.Write("s.asm", "1234");
  // Opening a FIFO for reading normally blocks until a writer appears. The program has to
  // recognise it without a plain open, or the test would hang here.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // The script is read before the binary file is created, so the first and last cases fail on the
  // script and the middle two, with a good script, on the output.
  const struct {
    const char* name;
    std::string script, binary, text, detail;
  } cases[] = {
      {"a script that is a FIFO", dir / "fifo", dir / "s.bin", "FileOpen error",
       "Not a regular file (a FIFO, a device or a socket is never opened)"},
      {"a binary file in a missing folder", script, dir / "none/s.bin", "FileCreate error",
       "No such file or directory"},
      {"a binary file that is the script", script, script, "FileCreate error",
       "Device or resource busy: the file is in use (another program, or this one, holds it)"},
      {"a missing script has no reason to add", dir / "missing.asm", dir / "s.bin",
       "File does not exist\n\rPlease check file name", ""},
  };
  for (const auto& c : cases) {
    form().Edit1->setText(NameToText(c.script));
    form().Edit3->setText(NameToText(c.binary));
    Run(form().Button2);
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", c.text}})) << c.name;
    // Every message records one detail, so a box without a reason shows up as a single empty
    // string and not as an empty list.
    EXPECT_EQ(dialogs.details, std::vector<std::string>{c.detail}) << c.name;
  }
  // One case named the script as its own output file. Its content must survive, which shows that
  // the refusal came before any truncation.
  EXPECT_EQ(ReadFile(script), "1234");
}

TEST_F(FailureDetail, TheScriptWriterSaysWhyItsFileFailed) {
  const InTempDir cwd;
  // The script writer uses this fixed name in the current folder. A directory already standing
  // there makes creating the file fail, even for a privileged user.
  ASSERT_EQ(mkdir("fft_01_80auto.asm", 0700), 0);
  Run(form().Button14);
  EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", "FileCreate error"}}));
  EXPECT_EQ(dialogs.details, std::vector<std::string>{"Is a directory"});
}

// Binary files and scripts that take only their first byte.
using FailureDetailOnAFullDisk = WorkbenchWithFiles<FullDiskFiles<1>>;

TEST_F(FailureDetailOnAFullDisk, AShortWriteSaysTheDiskIsFull) {
  TempDir dir;
  form().Edit1->setText(NameToText(dir.Write("s.asm", "1234")));
  form().Edit3->setText(NameToText(dir / "s.bin"));
  // Press is used without clearing the records, so the failures of both buttons collect and are
  // compared together, in the order pressed.
  Press(form().Button2);
  const InTempDir cwd;
  Press(form().Button14);
  EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", "FileWrite error"},
                                                    {"message", "Error", "FileWrite error"}}));
  EXPECT_EQ(dialogs.details,
            (std::vector<std::string>{"No space left on device", "No space left on device"}));
}

TEST_F(FailureDetail, ConnectSaysWhyThePortDidNotOpen) {
  Board free_port, held;
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
  // O_NONBLOCK keeps the open from waiting on the line.
  const int other = open(held.name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  // A flock lock belongs to the open file description, not to the process, so this descriptor
  // shuts out the window's own open although both live in one process.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  // A device node only its group may open stands as a file of that mode.
  const std::string device = dir.Write("ttyACM0", "");
  const group* dialout = getgrnam("dialout");
  // The number is copied out before getgrgid is called, as that call may overwrite the record
  // getgrnam returned. Without a dialout group the fallback number is used, and if it has no name
  // either, the digits stand in for the name.
  const gid_t gid = dialout ? dialout->gr_gid : 20;
  // Giving a file to user 0 needs root's rights, and root is not stopped by mode bits. That is why
  // the table injects EACCES for this device instead of relying on a real refusal.
  ASSERT_EQ(chown(device.c_str(), 0, gid), 0);
  ASSERT_EQ(chmod(device.c_str(), 0660), 0);
  const group* owner = getgrgid(gid);
  const std::string group_name = owner ? owner->gr_name : std::to_string(gid);

  FailingPorts ports;
  // Declared after ports, so it is destroyed first and the window never refers to a port layer
  // that is already gone.
  WindowPorts use_ports(form(), ports);
  // Cases without a step meet real failures: a missing name, the lock held above, and a null
  // device, which opens but has no terminal settings to read. The others have the failure injected
  // at the step named.
  const struct {
    const char* name;
    std::string port;
    std::optional<int> refused_with;
    std::optional<ConnectStep> step;  // the step the layer fails; else the real failure
    std::string text, detail;
  } cases[] = {
      {"the Windows default",
       "COM7",
       {},
       {},
       "Failure to open COM port",
       "No such file or directory"},
      {"a port another program holds",
       held.name(),
       {},
       {},
       "Failure to open COM port",
       "Device or resource busy: another program holds the port"},
      {"a port of a group the user is not in", device, EACCES, ConnectStep::kOpen,
       "Failure to open COM port",
       "Permission denied: " + device + " belongs to the group " + group_name +
           ", and only its members may open it (add your user to it, for example with \"sudo "
           "adduser $USER " +
           group_name + "\", then log in again)"},
      {"the later steps keep their plain messages",
       dir.MakeDevice("null", TempDir::Device::kNull),
       {},
       {},
       "GetCommState() failed",
       ""},
      {"a failed settings step says nothing more",
       free_port.name(),
       {},
       ConnectStep::kSetSettings,
       "SetCommState() failed",
       ""},
  };
  for (const auto& c : cases) {
    // Both values are set for every case, so an injected failure does not carry over into one that
    // expects a real error.
    ports.fail = c.step;
    ports.fail_errno = c.refused_with.value_or(0);
    form().Edit4->setText(NameToText(c.port));
    Run(form().Button4);
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", c.text}})) << c.name;
    EXPECT_EQ(dialogs.details, std::vector<std::string>{c.detail}) << c.name;
    EXPECT_FALSE(form().Button3->isEnabled()) << c.name;
  }
  // The lock has to last through the loop, since one case depends on it; closing the only
  // descriptor releases it.
  close(other);

  // Connected: the same port again is reopened, with no failure to show.
  form().Edit4->setText(NameToText(free_port.name()));
  Run(form().Button4);
  ASSERT_TRUE(dialogs.calls.empty());
  // The window itself holds the port by now, and that must not be reported as a port in use by
  // another program.
  Run(form().Button4);
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_TRUE(form().Button3->isEnabled());

  // "Send binary" of a missing file.
  form().Edit3->setText(NameToText(dir / "missing.bin"));
  Run(form().Button9);
  EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", "FileOpen error"}}));
  EXPECT_EQ(dialogs.details, std::vector<std::string>{"No such file or directory"});
}

}  // namespace
}  // namespace brunsvoll::testing
