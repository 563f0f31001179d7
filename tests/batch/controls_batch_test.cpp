// "Display binary", File > Open and Save, and Port settings through the
// batch driver, with the reasons of failures on `detail:` lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>


#include "board.h"
#include "core/filelayer.h"
#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

// Ends each line with a newline, the last one too, so the result can be compared with printed
// output as it stands; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(ControlsBatch, DisplayBinaryListsTheBinaryFile) {
  TempDir dir;
  // None of the ten bytes is zero: a zero inside the literal would end it early when it is read as
  // a C string.
  dir.Write("ten.bin", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A");
  dir.Write("empty.bin", "");
  // 9000 bytes exceed the 8192 that one display shows, so the listing must stop short and the
  // status line must give both numbers.
  const std::string big = Stream(9000);
  dir.Write("big.bin", big);
  const auto r = RunBatch(
      "set Edit3 ten.bin\npress Button10\n"
      "set Edit3 empty.bin\npress Button10\n"
      "set Edit3 big.bin\npress Button10\n"
      "set Edit3 missing.bin\npress Button10\n"
      "set Edit3 .\npress Button10\n"
      "print Memo1\n",
      dir.path());
  // The two files that fail to open don't end the script or change its exit status; they show only
  // in the messages.
  EXPECT_EQ(r.status, 0);
  // Ten bytes make groups of 4, 4 and 2. The empty file still adds a blank line, and the big one
  // is listed only up to its byte 8192.
  EXPECT_EQ(r.out, "01020304   05060708   090A\n\n" + Joined(DumpLines(big.substr(0, 8192))));
  EXPECT_EQ(r.err,
            "status: 10 bytes of binary file ten.bin displayed\n"
            "status: 0 bytes of binary file empty.bin displayed\n"
            "status: 8192 of 9000 bytes of binary file big.bin displayed\n"
            "message: Error: FileOpen error\n"
            "detail: No such file or directory\n"
            "message: Error: FileOpen error\n"
            "detail: Is a directory\n"
            "print: Memo1=260\n");
}

TEST(ControlsBatch, FileOpenChoosesTheScriptAndSaveKeepsTheLog) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "scripts").c_str(), 0700), 0);
  dir.Write("scripts/s.asm", "12");
  dir.Write("scripts/ten.bin", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A");
  dir.Write("scripts/held.txt", "the old log\n");
  ASSERT_EQ(mkdir((dir / "scripts/folder").c_str(), 0700), 0);
  // Keeps held.txt open until the test ends, so that the batch run finds it in use when it tries
  // to save over it.
  const auto holder = PosixFiles().OpenRead(dir / "scripts/held.txt");
  ASSERT_TRUE(holder);
  // Answers are queued ahead and each press takes the next one: the first Open1 gets s.asm, the
  // second the cancel, which leaves Edit1 as it was. Opening the script also moves the folder for
  // relative names: ten.bin, log.txt, held.txt and folder are then all looked up in scripts, not
  // in the directory the batch started in.
  const auto r = RunBatch(
      "choose scripts/s.asm\ncancel\n"
      "press Open1\nprint Edit1\npress Open1\nprint Edit1\n"
      "set Edit3 ten.bin\npress Button10\n"
      "choose log.txt\npress Save1\n"
      "cancel\npress Save1\n"
      "press Save1\n"
      "choose held.txt\npress Save1\n"
      "choose folder\npress Save1\n",
      dir.path());
  EXPECT_EQ(r.status, 0);
  const std::string scripts = dir / "scripts";
  // Two of the five saves leave no line here: the cancelled one and the one pressed with no answer
  // queued.
  EXPECT_EQ(
      r.err,
      "print: Edit1=" + scripts +
          "/s.asm\n"
          "print: Edit1=" +
          scripts +
          "/s.asm\n"
          "status: 10 bytes of binary file ten.bin displayed\n"
          "status: 2 lines saved to " +
          scripts +
          "/log.txt\n"
          "message: Error: FileWrite error\n"
          "detail: Device or resource busy: the file is in use (another program, or this one, "
          "holds it)\n"
          "message: Error: FileWrite error\n"
          "detail: Is a directory\n");
  // The log opens with an empty line, which is saved and counted: hence "2 lines saved" for a
  // single line of dump.
  EXPECT_EQ(ReadFile(scripts + "/log.txt"), "\n01020304   05060708   090A\n");
  // A refused save must leave the old contents whole.
  EXPECT_EQ(ReadFile(scripts + "/held.txt"), "the old log\n");
  EXPECT_EQ(Entries(scripts),
            (std::vector<std::string>{"folder", "held.txt", "log.txt", "s.asm", "ten.bin"}))
      << "no temporary file";
}

TEST(ControlsBatch, PortSettingsTakeQueuedAnswersAndPrint) {
  TempDir dir;
  // A queued answer changes only the keys it names, so baud=115200 and flow=rtscts survive the
  // later stop, parity and data. A cancel, an empty queue and a bare "settings" change nothing.
  // PortSettings prints the values, while Portsettings1, spelled with a small s, prints the menu
  // item's caption.
  const auto r = RunBatch(
      "print PortSettings\n"
      "settings baud=115200 flow=rtscts\npress Portsettings1\nprint PortSettings\n"
      "settings cancel\npress Portsettings1\nprint PortSettings\n"
      "press Portsettings1\nprint PortSettings\n"
      "settings\npress Portsettings1\n"
      "settings stop=2 parity=odd data=7\npress Portsettings1\nprint PortSettings\n"
      "print Portsettings1\n"
      "settings data=9\n"
      "print PortSettings\n",
      dir.path());
  // data=9 lies outside 5..8 and is refused as the script line is read, before any press. That
  // ends the run with status 2, so the last print gives no line.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "print: PortSettings=baud=19200 data=8 parity=none stop=1 flow=none\n"
            "print: PortSettings=baud=115200 data=8 parity=none stop=1 flow=rtscts\n"
            "print: PortSettings=baud=115200 data=8 parity=none stop=1 flow=rtscts\n"
            "print: PortSettings=baud=115200 data=8 parity=none stop=1 flow=rtscts\n"
            "print: PortSettings=baud=115200 data=7 parity=odd stop=2 flow=rtscts\n"
            "print: Portsettings1=Port settings\n"
            "batch: line 16: not a port setting: 'data=9' (baud=50..4000000, data=5..8, "
            "parity=none|odd|even, stop=1|2, flow=none|rtscts|xonxoff)\n");
}

TEST(ControlsBatch, AnOpenPortTakesTheSettingsOrKeepsItsOwn) {
  TempDir dir;
  Board board;
  std::string script =
      "set Edit4 PORT\npress Button4\n"
      "settings data=7\npress Portsettings1\nprint PortSettings\n"
      "settings baud=115200\npress Portsettings1\nprint PortSettings\n"
      "print Button3\n";
  // The port's name is known only at run time. The search is case-sensitive and so passes over
  // "PortSettings" and "Portsettings1".
  script.replace(script.find("PORT"), 4, board.name());
  const auto r = RunBatch(script, dir.path());
  EXPECT_EQ(r.status, 0);
  // The refused data=7 must not linger: the next answer names only the baud rate, and the settings
  // printed after it still show data=8.
  EXPECT_EQ(r.err,
            "message: Error: Port settings refused\n"
            "detail: The port did not take 19200 baud, 7 data bits, no parity, 1 stop bit, no flow "
            "control (Invalid argument; it read back 19200 baud, 8 data bits, no parity, 1 stop "
            "bit, no flow "
            "control). It keeps 19200 baud, 8 data bits, no parity, 1 stop bit, no flow control.\n"
            "print: PortSettings=baud=19200 data=8 parity=none stop=1 flow=none\n"
            "print: PortSettings=baud=115200 data=8 parity=none stop=1 flow=none\n"
            "print: Button3=enabled\n");
  // Read from the board's end once the batch has exited. cfgetospeed returns a speed code, so it
  // is compared with B115200, not with the number 115200.
  termios line{};
  ASSERT_EQ(tcgetattr(board.line(), &line), 0);
  EXPECT_EQ(cfgetospeed(&line), B115200) << "the last settings stay on the line";
}

}  // namespace
}  // namespace brunsvoll::testing
