// Properties > Port settings through the main window, on a pseudo-terminal
// whose other end the test holds: the settings the dialog returns are used
// by the next "Connect" and taken at once by an open port.
#include <termios.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include "board.h"
#include "core/workspace.h"
#include "serial/kernel_line.h"
#include "serial/port.h"
#include "serial/tty_line.h"
#include "ui/names.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;
using namespace brunsvoll::workspace;

// Drives the settings dialog and Connect through the window, then compares two views of the
// result: Line() reads the terminal from the board's end, and Dcb() is what the open port holds.
// Each test gets a fresh board and window, so the settings one test chooses do not reach the next.
class PortSettingsWindow : public Workbench {
 protected:
  void Choose(std::optional<LineSettings> answer) {
    // The answer has to be queued before the action is triggered, because the dialog is answered
    // while trigger() runs. A nullopt answer stands for Cancel.
    dialogs.settings_answers.push_back(answer);
    form().Portsettings1->trigger();
  }
  void Connect() {
    form().Edit4->setText(NameToText(board.name()));
    Press(form().Button4);
  }
  // The settings on the line, as the board's end reads them.
  LineSettings Line() {
    termios t{};
    EXPECT_EQ(tcgetattr(board.line(), &t), 0);
    KernelLine k;
    EXPECT_TRUE(ReadKernelLine(board.line(), k));
    // The kernel's speeds are plain numbers and replace the ones tcgetattr gave, so that a rate
    // with no B constant, such as 74880, can still be compared.
    t.c_ispeed = k.ispeed;
    t.c_ospeed = k.ospeed;
    LineSettings line = LineSettingsOf(t);
    line.baud = k.ospeed;
    return line;
  }

  // The settings the open port was last given, as the window keeps them.
  const termios& Dcb() { return dynamic_cast<TtyLine&>(form().Port().line()).Dcb(); }

  Board board;
};

// Differs from the defaults in rate, stop bits and flow control, so a field that was not applied
// shows up in a comparison. It keeps 8 data bits and no parity, which a pseudo-terminal can carry.
const LineSettings kFast{115200, 8, Parity::kNone, 2, FlowControl::kRtsCts};

TEST_F(PortSettingsWindow, TheDialogStartsWithWhatConnectHasAlwaysSet) {
  Choose(std::nullopt);
  EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"settings", "", ""}}));
  ASSERT_EQ(dialogs.settings_shown.size(), 1u);
  EXPECT_EQ(dialogs.settings_shown[0], LineSettings{});
  // The first comparison follows whatever a default LineSettings holds; this one pins the actual
  // values, so changing the defaults fails here.
  EXPECT_EQ(dialogs.settings_shown[0],
            (LineSettings{19200, 8, Parity::kNone, 1, FlowControl::kNone}));
  EXPECT_EQ(form().PortLineSettings(), LineSettings{}) << "Cancel keeps them";
}

TEST_F(PortSettingsWindow, OkKeepsTheSettingsForTheNextConnectAndCancelKeepsTheOld) {
  Choose(kFast);
  EXPECT_EQ(form().PortLineSettings(), kFast);
  Choose(std::nullopt);
  EXPECT_EQ(dialogs.settings_shown.back(), kFast) << "the dialog opens with the kept settings";
  EXPECT_EQ(form().PortLineSettings(), kFast);
  EXPECT_EQ(Line().baud, 19200u) << "nothing is open yet, nothing changes on the line";

  Connect();
  // The two calls are the two openings of the dialog above; a message from Connect would make
  // three.
  EXPECT_EQ(dialogs.calls.size(), 2u) << "no message";
  EXPECT_TRUE(form().Button5->isEnabled());
  EXPECT_EQ(Line(), kFast);
  EXPECT_EQ(LineSettingsOf(Dcb()), kFast);
}

TEST_F(PortSettingsWindow, AnOpenPortTakesTheSettingsAtOnce) {
  Connect();
  ASSERT_TRUE(dialogs.calls.empty());
  EXPECT_EQ(Line(), LineSettings{});
  const LineSettings odd_rate{74880, 8, Parity::kNone, 1, FlowControl::kNone};
  // The second round also has to undo the first: two stop bits go back to one and RTS/CTS is
  // switched off again, on the same open port.
  for (const LineSettings& s : {kFast, odd_rate}) {
    Choose(s);
    EXPECT_EQ(Line(), s) << DescribeLineSettings(s);
    EXPECT_EQ(form().PortLineSettings(), s);
  }
  EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"settings", "", ""}, {"settings", "", ""}}))
      << "no message";
  board.Send("\x12\x34\x56");
  Press(form().Button5);
  EXPECT_EQ(form().Edit2->text().toStdString(), "3 bytes read");
  EXPECT_EQ(LogLines().back(), "123456");
}

TEST_F(PortSettingsWindow, ARefusedSettingKeepsThePortOpenWithItsOldSettings) {
  Choose(kFast);
  Connect();
  // A copy, not a reference, so that it still holds the state from before the refused change when
  // it is compared below.
  const termios connected = Dcb();
  // A pseudo-terminal carries 8 data bits without parity, whatever it is told.
  const LineSettings refused{9600, 7, Parity::kEven, 1, FlowControl::kNone};
  // Drops the dialog call of the first Choose, so the list below holds just the refused attempt.
  dialogs.calls.clear();
  Choose(refused);
  EXPECT_EQ(dialogs.calls,
            (std::vector<DialogCall>{{"settings", "", ""},
                                     {"message", "Error", "Port settings refused"}}));
  ASSERT_EQ(dialogs.details.size(), 1u);
  EXPECT_EQ(dialogs.details[0],
            "The port did not take 9600 baud, 7 data bits, even parity, 1 stop bit, no flow "
            "control (it read back 9600 baud, 8 data bits, no parity, 1 stop bit, no flow "
            "control). It keeps 115200 baud, 8 data bits, no parity, 2 stop bits, RTS/CTS flow "
            "control.");
  EXPECT_EQ(Line(), kFast) << "the port keeps its settings";
  EXPECT_EQ(form().PortLineSettings(), kFast) << "and so does the dialog";
  EXPECT_TRUE(LineModeMatches(Dcb(), connected));
  for (QPushButton* b : {form().Button3, form().Button5, form().Button9})
    EXPECT_TRUE(b->isEnabled());
  tx_buf[0] = 0x5A;
  tx_len = 1;
  Press(form().Button3);
  EXPECT_EQ(board.Take(1, 1s), "\x5A") << "the port still works";
}

TEST_F(PortSettingsWindow, SettingsThePortRefusesFailConnectAtItsSettingsStep) {
  // No port is open yet, so these settings are kept without being tried; the refusal comes when
  // Connect applies them and the terminal still has 8 data bits.
  Choose(LineSettings{19200, 7, Parity::kNone, 1, FlowControl::kNone});
  Connect();
  EXPECT_EQ(dialogs.calls.back(), (DialogCall{"message", "Error", "SetCommState() failed"}));
  EXPECT_FALSE(form().Button3->isEnabled());
  EXPECT_FALSE(form().Port().IsOpen());
  Choose(LineSettings{});
  // Cleared after Choose, which records a dialog call of its own; anything recorded from here on
  // comes from Connect.
  dialogs.calls.clear();
  Connect();
  EXPECT_TRUE(dialogs.calls.empty()) << "the port was not left held";
  EXPECT_TRUE(form().Button3->isEnabled());
}

}  // namespace
}  // namespace brunsvoll::testing
