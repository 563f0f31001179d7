// "Display binary", File > Open and File > Save through the main window.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "board.h"
#include "core/workspace.h"
#include "file_size_limit.h"
#include "tempdir.h"
#include "ui/logview.h"
#include "ui/names.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using namespace brunsvoll::workspace;

// Works the window's own buttons and menu actions on real files in a temporary folder, then checks
// what reaches the status line, the log and the disk. A test queues its dialog answers in
// dialogs.choices before the press or trigger, as the window takes them in order while the handler
// runs. Afterwards dialogs.calls, details and the request lists tell what was asked or reported.
// These records and the log grow through a test, so loops over cases clear the records or note the
// log's length first. A text set as "before" shows that a failed or cancelled action leaves the
// status alone.
class FileControls : public Workbench {
 protected:
  // Goes through TextToName, the way back from NameToText, so a path with bytes that are not UTF-8
  // compares equal to the name on disk.
  std::string Status() { return TextToName(form().Edit2->text()); }
  void SetBinaryName(const std::string& name) { form().Edit3->setText(NameToText(name)); }
  // The start is clamped to the log's length, so a log that has become shorter gives an empty list
  // instead of an iterator past the end.
  std::vector<std::string> LinesSince(std::size_t from) {
    const auto all = LogLines();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }
  void Type(const QString& text) {
    // As the user types: Ctrl+End, then the text at the cursor.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    // sendEvent delivers at once, so the cursor is already at the end when the text goes in.
    QApplication::sendEvent(form().Memo1, &end);
    form().Memo1->insertPlainText(text);
  }

  TempDir dir;
};

TEST_F(FileControls, DisplayBinaryListsTheFileAsAReceptionIsListed) {
  EXPECT_TRUE(form().Button10->isEnabled()) << "usable without a port";
  // Marks the shared workspace with values the listing has no reason to write; 'Q' is not a hex
  // digit, so converted data would stand out.
  tx_buf.fill(0x77);
  tx_len = 5;
  rx_buf.fill(0x66);
  rx_hex.fill('Q');
  const struct {
    const char* name;
    std::size_t size;
    // The F between blanks stands for the path, which is known once the file is written.
    std::string status;
  } cases[] = {
      {"an empty file lists one empty line", 0, "0 bytes of binary file F displayed"},
      {"one word", 4, "4 bytes of binary file F displayed"},
      {"ten bytes", 10, "10 bytes of binary file F displayed"},
      {"one full line, then the empty last line", 32, "32 bytes of binary file F displayed"},
      {"a line and a byte", 33, "33 bytes of binary file F displayed"},
      {"the whole buffer", 8192, "8192 bytes of binary file F displayed"},
      {"an over-long file lists its first 8192 bytes", 9000,
       "8192 of 9000 bytes of binary file F displayed"},
  };
  for (const auto& c : cases) {
    const std::string bytes = Stream(c.size, c.size);
    const std::string path = dir.Write("f.bin", bytes);
    SetBinaryName(path);
    // The log is not emptied between cases, so the lines of this press are those after the present
    // count.
    const std::size_t before = LogLines().size();
    Press(form().Button10);
    std::string status = c.status;
    // Replaces three characters, blank, F and blank. Each status above must hold them, as replace
    // throws when find returns npos.
    status.replace(status.find(" F "), 3, " " + path + " ");
    EXPECT_EQ(Status(), status) << c.name;
    EXPECT_EQ(observer.statuses.back(), status) << c.name;
    // substr cuts the 9000-byte case to the 8192 bytes listed and leaves shorter content whole.
    EXPECT_EQ(LinesSince(before), DumpLines(bytes.substr(0, 8192))) << c.name;
  }
  EXPECT_TRUE(dialogs.calls.empty());
  // The workspace is not touched.
  EXPECT_TRUE(std::all_of(tx_buf.begin(), tx_buf.end(), [](auto b) { return b == 0x77; }));
  EXPECT_EQ(tx_len, 5);
  EXPECT_TRUE(std::all_of(rx_buf.begin(), rx_buf.end(), [](auto b) { return b == 0x66; }));
  EXPECT_TRUE(std::all_of(rx_hex.begin(), rx_hex.end(), [](char c) { return c == 'Q'; }));
  // The examples of the reception listing, read from a file.
  SetBinaryName(dir.Write("ten.bin", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A"));
  Press(form().Button10);
  // Four bytes make a group of eight digits, with three blanks between groups; the two bytes left
  // over from ten make the short group 090A.
  EXPECT_EQ(LogLines().back(), "01020304   05060708   090A");
}

TEST_F(FileControls, DisplayBinaryOfAFileThatCannotBeReadListsNothing) {
  // Opening a FIFO for reading normally waits for a writer, so a handler that opened this one
  // would hang the test.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string held = dir.Write("held.bin", "1234");
  // Must live until the loop ends: the last case expects the file to be in use.
  const auto holder = PosixFiles().OpenRead(held);
  ASSERT_TRUE(holder);
  form().SetStatus("before");
  const struct {
    const char* name;
    std::string path;
    const char* detail;
  } cases[] = {
      {"a missing file", dir / "missing.bin", "No such file or directory"},
      {"the Windows default name", "D:\\temp\\quandor\\MIPS\\src\\test01.bin",
       "No such file or directory"},
      {"a folder", dir.path(), "Is a directory"},
      {"a FIFO", dir / "fifo", "Not a regular file (a FIFO, a device or a socket is never opened)"},
      {"a device", dir.MakeDevice("zero", TempDir::Device::kZero),
       "Not a regular file (a FIFO, a device or a socket is never opened)"},
      {"a file another opener holds", held,
       "Device or resource busy: the file is in use (another program, or this one, holds it)"},
  };
  for (const auto& c : cases) {
    dialogs.calls.clear();
    dialogs.details.clear();
    SetBinaryName(c.path);
    Press(form().Button10);
    // The message is the same for each cause; the detail checked next tells the causes apart.
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", "FileOpen error"}}))
        << c.name;
    EXPECT_EQ(dialogs.details, std::vector<std::string>{c.detail}) << c.name;
  }
  // A new log already counts one line, the empty one that also leads the saved file in the File >
  // Save test, so 1 means nothing was added.
  EXPECT_EQ(form().Log().Count(), 1) << "nothing listed";
  EXPECT_EQ(Status(), "before");
}

TEST_F(FileControls, DisplayBinaryNamesTheFileAsTyped) {
  // Bytes that are not UTF-8 and blanks at the end: the name as it is.
  const std::string path = dir.Write("caf\xE9 .bin ", "\xAB\xCD");
  SetBinaryName(path);
  Press(form().Button10);
  EXPECT_EQ(Status(), "2 bytes of binary file " + path + " displayed");
  EXPECT_EQ(observer.statuses.back(), Status());
  EXPECT_EQ(LogLines().back(), "ABCD");
}

// A name's byte that is not UTF-8 is held in the edit box as U+DC00 + byte.
// Editing the name around it, key by key, keeps it, so the name still
// reaches the file byte for byte.
TEST_F(FileControls, ANameWithAByteThatIsNotUtf8SurvivesTheUsersEditing) {
  // The byte E9 before a full stop is not valid UTF-8, so the edit box holds it as U+DCE9.
  const std::string script = dir.Write("caf\xE9.asm", "A5C3");
  const auto type = [](QLineEdit* box, int key, const QString& text) {
    for (const auto kind : {QEvent::KeyPress, QEvent::KeyRelease}) {
      // The box inserts the event's text, so letters need no real key code; Backspace works by its
      // code and carries no text.
      QKeyEvent event(kind, key, Qt::NoModifier, text);
      QApplication::sendEvent(box, &event);
    }
  };
  // The names end in ".txt" and ".asm"; the user changes the extensions.
  const struct {
    QLineEdit* box;
    const char* was;
    const char* typed;
  } edits[] = {{form().Edit1, ".txt", "asm"}, {form().Edit3, ".asm", "bin"}};
  for (const auto& e : edits) {
    e.box->setText(NameToText(dir / "caf\xE9" + e.was));
    e.box->setFocus();
    // Puts the cursor at the end without selecting; with the name selected, the first Backspace
    // would delete all of it.
    e.box->end(false);
    // Three Backspaces leave the full stop: ".txt" becomes "." and then ".asm", and in the other
    // box ".asm" becomes ".bin".
    for (int i = 0; i < 3; ++i) type(e.box, Qt::Key_Backspace, {});
    for (const char c : std::string(e.typed)) type(e.box, Qt::Key_unknown, QString(QChar(c)));
  }
  EXPECT_EQ(TextToName(form().Edit1->text()), script);
  Press(form().Button2);
  EXPECT_EQ(Status(), "2 bytes converted to binary");
  // The four digits A5C3 make two bytes. Finding them under this name shows that the edited Edit3
  // reached the disk with its E9 byte intact.
  EXPECT_EQ(ReadFile(dir / "caf\xE9.bin"), "\xA5\xC3");
}

TEST_F(FileControls, FileOpenDoesWhatTheOpenButtonDoes) {
  // The working folder belongs to the whole process and choosing a file moves it, so the old one
  // is kept to return to at the end.
  const std::string start = PosixFiles().CurrentDirectory();
  const std::string script = dir.Write("t.asm", "12");
  // One answer for each dialog below: a file and a cancel for the menu, then a cancel for the
  // button.
  dialogs.choices = {script, std::nullopt, std::nullopt};
  form().Open1->trigger();
  EXPECT_EQ(TextToName(form().Edit1->text()), script);
  EXPECT_EQ(PosixFiles().CurrentDirectory(), dir.path()) << "the working folder follows";
  form().Open1->trigger();  // cancelled: nothing changes
  EXPECT_EQ(TextToName(form().Edit1->text()), script);
  Press(form().Button1);
  ASSERT_EQ(dialogs.requests.size(), 3u);
  // The two menu requests are compared with the button's. The first was made before the working
  // folder moved and the last after it, yet the initial folder must be the same.
  for (const OpenFileRequest* r : {&dialogs.requests[0], &dialogs.requests[1]}) {
    EXPECT_EQ(r->initial_folder, dialogs.requests[2].initial_folder);
    ASSERT_EQ(r->filters.size(), dialogs.requests[2].filters.size());
    for (std::size_t i = 0; i < r->filters.size(); ++i) {
      EXPECT_EQ(r->filters[i].description, dialogs.requests[2].filters[i].description);
      EXPECT_EQ(r->filters[i].pattern, dialogs.requests[2].filters[i].pattern);
    }
  }
  EXPECT_EQ(TextToName(form().Edit3->text()), "D:\\temp\\quandor\\MIPS\\src\\test01.bin");
  ASSERT_EQ(chdir(start.c_str()), 0);
}

TEST_F(FileControls, FileSaveWritesEveryLineAsItStands) {
  const InTempDir cwd;
  form().Log().Append("01020304   05060708   090A");
  form().Log().Append("\xC2\xB5s and \xC3\xBC");  // UTF-8 stays UTF-8
  form().Log().Append("");
  // Brings the appended lines into the widget, so that the typed text lands after them.
  form().Log().Flush();  // as after every handler; then the user types
  Type(QStringLiteral("typed by hand"));
  form().Log().Append("appended after typing");  // not yet in the widget: saved all the same
  const std::string path = cwd.dir / "log.txt";
  dialogs.choices = {path};
  form().Save1->trigger();
  // The first empty line is the one a new log starts with and the second is the appended one; with
  // the other four lines that makes the 6 in the status.
  EXPECT_EQ(ReadFile(path),
            "\n"
            "01020304   05060708   090A\n"
            "\xC2\xB5s and \xC3\xBC\n"
            "\n"
            "typed by hand\n"
            "appended after typing\n");
  EXPECT_EQ(Status(), "6 lines saved to " + path);
  EXPECT_EQ(form().Log().Count(), 6) << "the log stays as it was";
  ASSERT_EQ(dialogs.save_requests.size(), 1u);
  const SaveFileRequest& request = dialogs.save_requests[0];
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(request.filters[0].description, "Text files (*.txt)");
  EXPECT_EQ(request.filters[0].pattern, "*.txt");
  EXPECT_EQ(request.filters[1].description, "All files (*)");
  EXPECT_EQ(request.filters[1].pattern, "*");
  EXPECT_EQ(request.folder, cwd.dir.path()) << "the working folder";
  EXPECT_EQ(request.suggested_name, "brunsvoll-log.txt");
  EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"save", "", ""}}));
  // The saved file stands alone, so no temporary file is left beside it.
  EXPECT_EQ(Entries(cwd.dir.path()), std::vector<std::string>{"log.txt"});
}

TEST_F(FileControls, FileSaveReplacesAnOldFileAndSavesAnEmptyLog) {
  const std::string path = dir.Write("log.txt", "an older log\n");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // Leaves the log with no line at all, unlike a new log, which has one empty line.
  Press(form().Button12);
  dialogs.choices = {path, path};
  form().Save1->trigger();
  EXPECT_EQ(ReadFile(path), "") << "no line at all";
  EXPECT_EQ(Status(), "0 lines saved to " + path);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode holds beside the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file keeps its permissions";
  form().Log().Append("");
  form().Save1->trigger();
  EXPECT_EQ(ReadFile(path), "\n") << "one empty line";
  EXPECT_EQ(Status(), "1 lines saved to " + path);
}

TEST_F(FileControls, ACancelledSaveWritesNothing) {
  const InTempDir cwd;
  form().SetStatus("before");
  dialogs.choices = {std::nullopt};
  form().Save1->trigger();
  EXPECT_EQ(Entries(cwd.dir.path()), std::vector<std::string>{});
  EXPECT_EQ(Status(), "before");
  EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"save", "", ""}}));
}

TEST_F(FileControls, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  // 100 lines of 88 digits and a line end make 8900 bytes, well over the 4096 allowed in the first
  // case, so that save fails part-way.
  for (int i = 0; i < 100; ++i) form().Log().Append(std::string(88, '7'));
  const std::string old = dir.Write("old.txt", "the old log\n");
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Taken once the folder and the FIFO exist, so any later difference comes from a save.
  const auto entries = Entries(dir.path());
  form().SetStatus("before");
  const struct {
    const char* name;
    std::string path;
    rlim_t limit;  // a file-size limit while saving; 0: none
    const char* detail;
  } cases[] = {
      {"the disk has no room", old, 4096, "File too large"},
      {"a folder of that name", dir / "folder", 0, "Is a directory"},
      {"a folder that does not exist", dir / "none/log.txt", 0, "No such file or directory"},
      {"a FIFO of that name", dir / "fifo", 0,
       "Not a regular file (a FIFO, a device or a socket is never opened)"},
  };
  for (const auto& c : cases) {
    dialogs.calls.clear();
    dialogs.details.clear();
    dialogs.choices = {c.path};
    {
      // The limit applies to the process, so it lives in this block and ends before the checks;
      // the optional stays empty where the case has 0.
      std::optional<FileSizeLimit> limit;
      if (c.limit) limit.emplace(c.limit);
      form().Save1->trigger();
    }
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{{"save", "", ""}, {"message", "Error", "FileWrite error"}}))
        << c.name;
    EXPECT_EQ(dialogs.details, std::vector<std::string>{c.detail}) << c.name;
    // Checked even where another path was chosen: no failed save may touch this file.
    EXPECT_EQ(ReadFile(old), "the old log\n") << c.name;
    EXPECT_EQ(Entries(dir.path()), entries) << c.name << ": no temporary file";
  }
  EXPECT_EQ(Status(), "before");
}

}  // namespace
}  // namespace brunsvoll::testing
