// The serial buttons of the main window on a pseudo-terminal: the test holds
// the board's end, the window opens the other end by the name in Edit4.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <string>
#include <vector>

#include "board.h"
#include "core/workspace.h"
#include "events.h"
#include "failing_ports.h"
#include "tempdir.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

// The workspace the windows' handlers fill and read.
using namespace brunsvoll::workspace;

using namespace std::chrono_literals;

// Records the order in which watched controls become enabled.
class EnableOrder final : public QObject {
 public:
  // Filled in the order the events arrive, so comparing it with a list checks the sequence as well
  // as the set.
  std::vector<std::string> names;
  // Qt sends EnabledChange for disabling too, so the state is read back and only a control that is
  // now enabled is noted. Returning false lets the event go on to the control, which would
  // otherwise miss its own change.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled())
      names.push_back(watched->objectName().toStdString());
    return false;
  }
};

// Drives the real handlers through the controls and checks both ends: what the window shows and
// what the board's end receives. The board and the folder are members, so each test gets its own
// pseudo-terminal and directory.
class SerialWindow : public Workbench {
 protected:
  // Listed in the order in which Connect enables them, which the first test compares name by name.
  std::vector<QPushButton*> PortButtons() {
    return {form().Button3, form().Button5, form().Button6, form().Button7, form().Button9};
  }
  // Leaves the outcome unchecked, so it serves for failures as well. The calls pile up in
  // dialogs.calls, and a test that compares them exactly has to clear the list first.
  void ConnectTo(const std::string& name) {
    form().Edit4->setText(QString::fromStdString(name));
    Press(form().Button4);
  }
  // Needs dialogs.calls to be empty beforehand, since a message left from an earlier expected
  // failure would trip the first check. A failed ASSERT here leaves only this helper; the test
  // body goes on.
  void ConnectToBoard() {
    ConnectTo(board.name());
    ASSERT_TRUE(dialogs.calls.empty());
    ASSERT_TRUE(form().Button5->isEnabled());
  }
  // The log lines appended since `from` lines were there.
  std::vector<std::string> LinesSince(std::size_t from) {
    const auto all = LogLines();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }
  std::string Status() { return form().Edit2->text().toStdString(); }
  // Takes exactly n characters by count, with no regard to a terminator, so older text behind a
  // shorter read can be examined too. The caller keeps from + n within rx_hex.
  std::string RxHex(std::size_t from, std::size_t n) {
    return std::string(rx_hex.data() + from, n);
  }
  // The buffer holds unsigned bytes; viewing them as char allows a direct comparison with the
  // strings the tests build, zero bytes included.
  std::string TxBuf(std::size_t n) {
    return std::string(reinterpret_cast<const char*>(tx_buf.data()), n);
  }

  Board board;
  TempDir dir;
};

TEST_F(SerialWindow, ConnectSetsTheLineAndEnablesTheFiveButtonsInOrder) {
  // The buttons must start disabled: the filter below hears only of changes, and a button already
  // enabled would never be recorded.
  for (QPushButton* b : PortButtons())
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EnableOrder order;
  for (QPushButton* b : PortButtons()) b->installEventFilter(&order);
  // A known text with exactly one recorded status, so that any status written by Connect would
  // show up both in the edit and in the observer's list.
  form().SetStatus("before");

  ConnectToBoard();
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"Button3", "Button5", "Button6", "Button7", "Button9"}));
  EXPECT_EQ(Status(), "before") << "success leaves the status line";
  EXPECT_EQ(observer.statuses, std::vector<std::string>{"before"});
  EXPECT_TRUE(form().Port().IsOpen());
  termios line{};
  // Both opens of a terminal share one set of line settings, so what the window applied can be
  // read back through the test's own descriptor.
  ASSERT_EQ(tcgetattr(board.line(), &line), 0);
  EXPECT_EQ(cfgetospeed(&line), B19200);
  EXPECT_EQ(cfgetispeed(&line), B19200);
  // Every bit under test is in the mask and only the wanted ones are on the right, so parity, a
  // second stop bit or RTS/CTS left on would fail. Flags outside the mask are not compared.
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL | CREAD),
            tcflag_t(CS8 | CLOCAL | CREAD));
  // With software flow control on, the bytes 0x11 and 0x13 would be taken as XON and XOFF instead
  // of data; a later test sends 0x11 as data.
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY), 0u);
  // Canonical mode would hold bytes back until a line end, and echo would send the board's own
  // bytes back to it.
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
}

// Walks through the failures twice, first by making one step after another fail, then by names
// that fail for real reasons. Each must give exactly one message box and leave the buttons
// disabled.
TEST_F(SerialWindow, EachFailedStepShowsItsMessageAndEnablesNothing) {
  FailingPorts ports;
  WindowPorts use_ports(form(), ports);
  for (const auto& s : kConnectSteps) {
    // Cleared in each round because the comparison below is with a list of exactly one call.
    dialogs.calls.clear();
    ports.fail = s.step;
    ConnectTo(board.name());
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", s.text}})) << s.name;
    for (QPushButton* b : PortButtons()) EXPECT_FALSE(b->isEnabled()) << s.name;
    EXPECT_FALSE(form().Port().IsOpen()) << s.name;
  }
  // Steps after the opening fail with a port already in hand, so a port not released on such a
  // path would leave the two counts apart.
  EXPECT_EQ(ports.opened, ports.closed) << "every port opened by a failed Connect was closed";
  EXPECT_TRUE(observer.statuses.empty());

  // Names as typed, with the real layer.
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The texts fall into two groups: names that cannot be opened at all, and names that do open but
  // then fail when the terminal settings are read. The file, the FIFO and the null device belong
  // to the second.
  const struct {
    const char* name;
    std::string port, text;
  } names[] = {
      {"a Windows port name", "COM7", "Failure to open COM port"},
      {"a Windows port name in lower case", "com7", "Failure to open COM port"},
      {"a trailing blank is part of the name", board.name() + " ", "Failure to open COM port"},
      {"a folder", dir.path(), "Failure to open COM port"},
      {"a plain file is no terminal", dir.Write("plain", "x"), "GetCommState() failed"},
      {"a FIFO is no terminal", fifo, "GetCommState() failed"},
      {"a device that is no terminal", dir.MakeDevice("null", TempDir::Device::kNull),
       "GetCommState() failed"},
  };
  for (const auto& n : names) {
    dialogs.calls.clear();
    ConnectTo(n.port);
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", n.text}}))
        << n.name << ": " << n.port;
    EXPECT_FALSE(form().Button3->isEnabled()) << n.name;
  }
  // ConnectToBoard insists on an empty list, and the last row has just added a message.
  dialogs.calls.clear();
  ConnectToBoard();  // the port was never left held
}

// Follows one window through failed, repeated and changed connections, sending or reading a byte
// after each successful one to show which line is really in use.
TEST_F(SerialWindow, ASecondConnectKeepsTheOpenPortOrReplacesItWithOneThatIsUp) {
  ConnectToBoard();
  // The address is kept, not a copy: comparing it later tells whether the very same line object is
  // still in place after a failed Connect.
  const Line* first = &form().Port().line();
  // One name fails at opening and the other only after it, at the settings. In both cases the open
  // port must survive.
  for (const std::string& name :
       {std::string("COM8"), dir.MakeDevice("null", TempDir::Device::kNull)}) {
    dialogs.calls.clear();
    ConnectTo(name);
    ASSERT_EQ(dialogs.calls.size(), 1u) << name;
    EXPECT_EQ(&form().Port().line(), first) << name;
    for (QPushButton* b : PortButtons()) EXPECT_TRUE(b->isEnabled());
  }
  // Two bytes are enough to show that the old connection still carries data, beyond merely being
  // marked open.
  board.Send("\x12\x34");
  Press(form().Button5);
  EXPECT_EQ(Status(), "2 bytes read") << "the first connection still works";

  // The open port itself is reopened, with nothing to report.
  dialogs.calls.clear();
  ConnectTo(board.name());
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_TRUE(form().Port().IsOpen());
  for (QPushButton* b : PortButtons()) EXPECT_TRUE(b->isEnabled());
  board.Send("\x56");
  Press(form().Button5);
  EXPECT_EQ(Status(), "1 bytes read") << "the reopened connection works";

  Board other;
  dialogs.calls.clear();
  ConnectTo(other.name());
  EXPECT_TRUE(dialogs.calls.empty());
  // Written straight into the workspace, without a conversion: \"Send\" transmits the first tx_len
  // bytes of tx_buf, here the single byte 0x5A.
  tx_buf[0] = 0x5A;
  tx_len = 1;
  Press(form().Button3);
  EXPECT_EQ(other.Take(1, 1s), "\x5A");
  // The first board is still there and is asked too, so a byte sent down the old line would be
  // noticed.
  EXPECT_EQ(board.TakeAll(100ms), "");
  // The first port was let go: it can be connected again.
  ConnectTo(board.name());
  EXPECT_TRUE(dialogs.calls.empty());
}

// The label, the menu item and the timer are followed through one whole cycle: connect, change of
// settings, failed connect, acquisition, disconnect and connect again.
TEST_F(SerialWindow, TheOpenPortIsShownBesideTheStatusLineAndDisconnectClosesIt) {
  // Reads the label afresh at each call, so one lambda serves before and after every change.
  const auto shown = [this] { return form().PortLabel1->text().toStdString(); };
  EXPECT_EQ(shown(), "no port open");
  EXPECT_FALSE(form().Disconnect1->isEnabled());
  EXPECT_EQ(form().Port1->title().toStdString(), "Port");
  EXPECT_EQ(form().Disconnect1->text().toStdString(), "Disconnect");
  EXPECT_TRUE(form().statusBar()->isVisible());

  ConnectToBoard();
  EXPECT_EQ(shown(), board.name() + " \u00b7 19200 8N1");
  // Queued before the trigger, because the settings dialog is answered from this list. 115200
  // baud, 8 bits, no parity and 2 stop bits must then read \"115200 8N2\".
  dialogs.settings_answers.push_back(LineSettings{115200, 8, Parity::kNone, 2, FlowControl::kNone});
  form().Portsettings1->trigger();
  EXPECT_EQ(shown(), board.name() + " \u00b7 115200 8N2") << "an open port takes them at once";
  ConnectTo("COM8");  // a failure leaves the open port shown
  EXPECT_EQ(shown(), board.name() + " \u00b7 115200 8N2");

  // Acquisition is started first so that Disconnect has a running timer to stop; otherwise the
  // check further down would hold by itself.
  Press(form().Button6);
  ASSERT_TRUE(form().Timer1->isActive());
  EXPECT_TRUE(form().Disconnect1->isEnabled());
  form().Disconnect1->trigger();
  EXPECT_FALSE(form().Port().IsOpen());
  EXPECT_EQ(shown(), "no port open");
  EXPECT_EQ(Status(), board.name() + " closed") << "the port's name, as it was connected";
  for (QPushButton* b : PortButtons())
    EXPECT_FALSE(b->isEnabled()) << "as before Connect: " << b->objectName().toStdString();
  EXPECT_FALSE(form().Timer1->isActive()) << "acquisition needs the port";
  EXPECT_FALSE(form().Disconnect1->isEnabled());
  // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and O_NONBLOCK
  // keeps open() from waiting for a carrier.
  const int other = open(board.name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(other, 0) << "the port is free for another program";
  // LOCK_NB makes flock return at once, so a lock still held elsewhere gives a failure here and
  // not a hanging test.
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  // Closing also gives up the lock just taken, before the window connects to the same name again.
  close(other);

  // Connected again at the kept settings.
  dialogs.calls.clear();
  ConnectToBoard();
  EXPECT_EQ(shown(), board.name() + " \u00b7 115200 8N2");
  for (QPushButton* b : PortButtons()) EXPECT_TRUE(b->isEnabled());
}

// Shows that tx_buf is shared by the conversion and \"Send binary\" while tx_len belongs to the
// conversion alone; the order of the presses is what brings this out.
TEST_F(SerialWindow, SendTransmitsTheConvertedImageAndSendBinaryAFile) {
  ConnectToBoard();
  Press(form().Button3);
  EXPECT_EQ(Status(), "0 bytes transmitted") << "nothing converted yet";
  EXPECT_EQ(board.TakeAll(100ms), "");

  // The bytes are written to the script as hex text and converted back by Button2, so the expected
  // transmission is the original string itself.
  const std::string image = Stream(100);
  form().Edit1->setText(QString::fromStdString(dir.Write("s.asm", Hex(image))));
  form().Edit3->setText(QString::fromStdString(dir / "s.bin"));
  Press(form().Button2);
  ASSERT_EQ(tx_len, 100);
  Press(form().Button3);
  Press(form().Button3);
  EXPECT_EQ(Status(), "100 bytes transmitted");
  EXPECT_EQ(board.Take(200, 2s), image + image) << "twice the same image";

  const std::string file = Stream(10, 5000);
  form().Edit3->setText(QString::fromStdString(dir.Write("ten.bin", file)));
  Press(form().Button9);
  EXPECT_EQ(Status(), "10 bytes read from binary file 10 bytes transmitted");
  EXPECT_EQ(board.Take(10, 1s), file);
  EXPECT_EQ(tx_len, 100) << "Send binary keeps the count of the conversion";
  // \"Send binary\" has overwritten the first 10 bytes of tx_buf but left tx_len at 100, so this
  // press sends the 10 file bytes followed by bytes 10 to 99 of the image.
  Press(form().Button3);
  EXPECT_EQ(board.Take(100, 1s), file + image.substr(10));

  // An empty file is no error: it gives a status line with two zeros and no message box.
  form().Edit3->setText(QString::fromStdString(dir.Write("empty.bin", "")));
  Press(form().Button9);
  EXPECT_EQ(Status(), "0 bytes read from binary file 0 bytes transmitted");

  const std::string big = Stream(10000, 77);
  form().Edit3->setText(QString::fromStdString(dir.Write("big.bin", big)));
  Press(form().Button9);
  EXPECT_EQ(Status(), "8192 bytes read from binary file 8192 bytes transmitted");
  // Asks for more than can come, so that the wait runs its full time and any of the other 1808
  // bytes would turn up in the result.
  EXPECT_EQ(board.Take(10000, 2s), big.substr(0, 8192)) << "the first 8192 bytes only";
  EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(SerialWindow, SendBinaryOfAFileThatCannotBeOpenedSendsNothing) {
  ConnectToBoard();
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A filler in every byte reveals even a partial read into the buffer, which the comparison of
  // the whole of tx_buf below would catch.
  tx_buf.fill(0x77);
  form().SetStatus("before");
  // The FIFO and the zero device are the telling cases: a plain blocking open of a FIFO waits for
  // a writer, and a read of the zero device never reaches an end. Both must be refused like a
  // missing file.
  for (const std::string& path :
       {dir / "missing.bin", dir.path(), fifo, dir.MakeDevice("zero", TempDir::Device::kZero)}) {
    dialogs.calls.clear();
    form().Edit3->setText(QString::fromStdString(path));
    Press(form().Button9);
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", "FileOpen error"}}))
        << path;
  }
  EXPECT_EQ(board.TakeAll(100ms), "");
  EXPECT_EQ(TxBuf(kTxBufSize), std::string(kTxBufSize, '\x77'));
  EXPECT_EQ(Status(), "before");
}

TEST_F(SerialWindow, ReceiveListsEachReadAndKeepsItsHexText) {
  ConnectToBoard();
  // Each read after a "Send" (of nothing: none is converted) starts an
  // answer, and is listed as one read.
  for (const std::size_t n : {4, 10, 32, 33, 1500, 4096}) {
    Press(form().Button3);
    const std::string bytes = Stream(n, n);
    board.Send(bytes);
    // Counted just before the press, so that the comparison covers this read's lines and none from
    // earlier rounds.
    const std::size_t before = LogLines().size();
    Press(form().Button5);
    EXPECT_EQ(Status(), std::to_string(n) + " bytes read");
    EXPECT_EQ(LinesSince(before), DumpLines(bytes)) << n;
    // Two characters per byte, up to the size of rx_hex: the expected text is cut there when a
    // read is too long for it.
    const std::size_t text = std::min<std::size_t>(2 * n, kRxHexSize);
    EXPECT_EQ(RxHex(0, text), Hex(bytes).substr(0, text)) << n;
  }
  // The examples as they read.
  Press(form().Button3);
  board.Send(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A"));
  Press(form().Button5);
  EXPECT_EQ(Status(), "10 bytes read");
  EXPECT_EQ(LogLines().back(), "01020304   05060708   090A");
  Press(form().Button3);
  board.Send("\xDE\xAD\xBE\xEF");
  Press(form().Button5);
  // A full word is followed by its three blanks even at the end of a line, whereas the partial
  // word 090A above has none.
  EXPECT_EQ(LogLines().back(), "DEADBEEF   ");
}

// Presses of "Receive" with no transmission between them take one answer in
// pieces: each continues the grid of the one before, so that the answer's
// words stay whole in their columns; "Send binary" starts the next answer.
TEST_F(SerialWindow, ReadsOfOneAnswerContinueItsGridUntilTheNextTransmission) {
  ConnectToBoard();
  // One byte is enough: the file serves only to make a transmission, which starts a new answer.
  form().Edit3->setText(QString::fromStdString(dir.Write("one.bin", "\x33")));
  Press(form().Button9);
  // The length is given because the text holds zero bytes; without it the string would end before
  // the first of them.
  board.Send(std::string("\x00\x00\x00\x04\x00", 5));
  Press(form().Button5);
  board.Send(std::string("\x03\xFF\xFE\x00\x00\x00\x07", 7));
  Press(form().Button5);
  // The first read ends after 5 bytes, that is after 8 digits, 3 blanks and 2 digits. The second
  // therefore starts on a new line behind 13 blanks, at the column where byte 6 belongs. The empty
  // first entry is the line the log starts with.
  EXPECT_EQ(LinesSince(0),
            (std::vector<std::string>{"", "00000004   00", "             03FFFE   00000007   "}))
      << "the word 0003FFFE in its column, not 03FFFE00";
  Press(form().Button9);
  board.Send("\xDE\xAD\xBE");
  Press(form().Button5);
  EXPECT_EQ(LogLines().back(), "DEADBE") << "a new answer starts its line";
  form().CheckBox(1)->setChecked(true);
  board.Send("\xEF\x01");
  Press(form().Button5);
  // Three bytes came before, so EF is the fourth byte of its word and stands behind 6 blanks; 01
  // then opens the next word.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"      EF   01"}))
      << "\"Erase data\" empties the log; the answer goes on on its grid";
}

TEST_F(SerialWindow, AShorterReadLeavesTheOlderTextBehindIt) {
  ConnectToBoard();
  const std::string first = Stream(50, 1), second = Stream(5, 2);
  board.Send(first);
  Press(form().Button5);
  // Sent with no transmission in between, so these 5 bytes continue the answer of the first 50.
  board.Send(second);
  const std::size_t before = LogLines().size();
  Press(form().Button5);
  EXPECT_EQ(RxHex(0, 10), Hex(second));
  // The first read left 100 characters and the second replaced 10 of them, so positions 10 to 99,
  // 90 characters, still belong to the first.
  EXPECT_EQ(RxHex(10, 90), Hex(first).substr(10));
  EXPECT_EQ(rx_hex[100], '\0');
  // 50 bytes fill one line of 32 and 18 places of the next, so the listing starts at place 18.
  EXPECT_EQ(LinesSince(before), DumpLines(second, 50 % 32))
      << "only the new bytes are listed, on the grid of the 50 before them";
}

TEST_F(SerialWindow, EraseDataClearsTheLogOnlyWhenDataCame) {
  ConnectToBoard();
  form().Log().Append("older");
  form().CheckBox(1)->setChecked(true);
  // Nothing was sent, so this read finds no bytes; the log must keep its lines although the box is
  // ticked.
  Press(form().Button5);
  EXPECT_EQ(Status(), "Zero bytes read");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"", "older"}));

  board.Send(std::string(32, '\x11'));
  Press(form().Button5);
  EXPECT_EQ(Status(), "32 bytes read");
  // The lines from before are gone, even the empty one the log starts with.
  EXPECT_EQ(LogLines(), DumpLines(std::string(32, '\x11')));
}

TEST_F(SerialWindow, TestPutsItsPatternInRxHexWithoutAPort) {
  form().CheckBox(1)->setChecked(true);
  // The filler marks every position the pattern does not write, which shows its exact limits
  // below.
  rx_hex.fill('z');
  Press(form().Button19);
  Press(form().Button19);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u + 256u) << "never erased";
  // lines[0] is the log's empty first line, so lines[n] is line n of the first run, and lines[129]
  // opens the second run with the number 1 again.
  EXPECT_EQ(lines[1], "1   0000003F   000000AB");
  EXPECT_EQ(lines[128], "128   FFFFFFC1   00000000");
  EXPECT_EQ(lines[129], "1   0000003F   000000AB");
  EXPECT_EQ(rx_hex[0], 'z');
  EXPECT_EQ(RxHex(1, 32), "0000003F000000ABFFFFFFC100000000");
  EXPECT_EQ(RxHex(2017, 32), "0000003F000000ABFFFFFFC100000000");
  EXPECT_EQ(rx_hex[2049], 'z');
  EXPECT_TRUE(observer.statuses.empty());
  EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(SerialWindow, TestAfterALongReadReplacesOnlyItsPositions) {
  ConnectToBoard();
  const std::string bytes = Stream(1500, 3);
  board.Send(bytes);
  Press(form().Button5);
  Press(form().Button19);
  EXPECT_EQ(rx_hex[0], Hex(bytes)[0]);
  // 1500 bytes give 3000 characters, positions 0 to 2999. The pattern covers 1 to 2048, which
  // leaves position 0 and the last 951 as they were read.
  EXPECT_EQ(RxHex(2049, 951), Hex(bytes).substr(2049, 951));
  EXPECT_EQ(RxHex(1, 16), "0000003F000000AB");
}

TEST_F(SerialWindow, AcquisitionReadsOnEveryTickUntilStopped) {
  ConnectToBoard();
  Press(form().Button6);
  EXPECT_TRUE(form().Timer1->isActive());
  RunEventsFor(300ms);
  const int left = form().Timer1->remainingTime();
  Press(form().Button6);
  // Restarting a Qt timer would set its countdown back to the full interval, and the remaining
  // time would then be longer than the value noted before.
  EXPECT_LE(form().Timer1->remainingTime(), left) << "starting a running timer changes nothing";

  board.Send("\xA1\xB2\xC3");
  ASSERT_TRUE(RunEventsUntil([&] { return Status() == "3 bytes read"; }, 3s));
  EXPECT_EQ(LogLines().back(), "A1B2C3");
  ASSERT_TRUE(RunEventsUntil([&] { return Status() == "Zero bytes read"; }, 3s))
      << "the next tick finds nothing";

  Press(form().Button7);
  EXPECT_FALSE(form().Timer1->isActive());
  Press(form().Button7);
  // Noted after the stop, so that only a tick that comes in spite of it can raise the count.
  const std::size_t statuses = observer.statuses.size();
  board.Send("\x01");
  RunEventsFor(1500ms);
  EXPECT_EQ(observer.statuses.size(), statuses) << "no tick once stopped";
  // The byte sent while nothing was reading has waited in the line and is found by a read by hand.
  Press(form().Button5);
  EXPECT_EQ(Status(), "1 bytes read");
}

// The hook runs events while the message box of a failed Connect is open, which gives the timer
// every chance to fire in the middle of it.
TEST_F(SerialWindow, ATickThatFallsDueDuringADialogWaitsForIt) {
  ConnectToBoard();
  board.Send("\x42");
  Press(form().Button6);
  std::size_t during = 0;
  dialogs.while_open = [&] {
    const std::size_t before = observer.statuses.size();
    RunEventsFor(2300ms);  // two ticks fall due
    during = observer.statuses.size() - before;
    dialogs.while_open = nullptr;
  };
  ConnectTo("COM9");
  EXPECT_EQ(during, 0u) << "no tick ran while the dialog was open";
  // Had the due ticks run one by one, the second would have found the line empty and added \"Zero
  // bytes read\" behind this entry.
  EXPECT_EQ(observer.statuses, std::vector<std::string>{"1 bytes read"})
      << "the ticks that fell due ran once, after the dialog";
  ASSERT_TRUE(RunEventsUntil([&] { return observer.statuses.size() == 2; }, 3s));
  EXPECT_EQ(Status(), "Zero bytes read") << "and the timer goes on";
}

TEST_F(SerialWindow, ABoardThatStopsReadingGetsOnlyTheCountedBytes) {
  ConnectToBoard();
  // The present flags are read first so that only O_NONBLOCK is added. Without it the write that
  // finds the line full would block the test for good.
  ASSERT_EQ(fcntl(board.line(), F_SETFL, fcntl(board.line(), F_GETFL) | O_NONBLOCK), 0);
  const std::string fill(4096, 'f');
  std::size_t filled = 0;
  // Writes until the line takes no more and write() returns -1, which is why n is signed. Partial
  // writes count with what they took.
  for (ssize_t n; (n = write(board.line(), fill.data(), fill.size())) > 0;)
    filled += static_cast<std::size_t>(n);
  // Taking some bytes out makes a little room, so the window's transmission can begin but not
  // finish.
  std::string arrived = board.Take(100, 1s);

  const std::string image = Stream(kTxBufSize, 9);
  std::copy(image.begin(), image.end(), tx_buf.begin());
  tx_len = kTxBufSize;
  Press(form().Button3);
  const std::string status = Status();
  // Checked before the number is read: std::stoul takes the leading digits and stops at the blank,
  // but throws if there are none.
  ASSERT_TRUE(status.ends_with(" bytes transmitted")) << status;
  const std::size_t sent = std::stoul(status);
  EXPECT_LT(sent, image.size());

  arrived += board.TakeAll(300ms);
  EXPECT_EQ(arrived.size(), filled + sent);
  // The filler was queued first, so the image starts at offset `filled`, and exactly the reported
  // number of its bytes may follow.
  EXPECT_EQ(arrived.substr(filled), image.substr(0, sent));
  EXPECT_EQ(board.TakeAll(500ms), "") << "nothing uncounted follows";
}

TEST_F(SerialWindow, ABoardThatGoesAwayFailsEveryTickAndEverySend) {
  ConnectToBoard();
  Press(form().Button6);
  board.Send("\x01\x02");
  ASSERT_TRUE(RunEventsUntil([&] { return Status() == "2 bytes read"; }, 3s));
  const auto log = LogLines();
  const std::size_t before = observer.statuses.size();
  board.Unplug();
  // Two more statuses are awaited, since a single one would not show that the timer outlives a
  // failed read.
  EXPECT_TRUE(RunEventsUntil([&] { return observer.statuses.size() >= before + 2; }, 5s))
      << "the ticks go on";
  const std::vector<std::string> after(
      observer.statuses.begin() + static_cast<std::ptrdiff_t>(before), observer.statuses.end());
  for (const auto& s : after) EXPECT_EQ(s, "ReadFile failed");
  EXPECT_EQ(LogLines(), log);
  EXPECT_TRUE(form().Timer1->isActive()) << "acquisition does not stop by itself";

  // Gives \"Send\" something to transmit; with tx_len at 0 the zero in the status line would prove
  // nothing.
  tx_len = 16;
  Press(form().Button3);
  EXPECT_EQ(Status(), "0 bytes transmitted");
  Press(form().Button5);
  EXPECT_EQ(Status(), "ReadFile failed");
  // Failures on a port that is already open are reported in the status line alone, unlike those of
  // Connect.
  EXPECT_TRUE(dialogs.calls.empty());
}

}  // namespace
}  // namespace brunsvoll::testing
