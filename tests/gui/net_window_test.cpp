// The main window on network ports: Debian's ser2net in front of a
// pseudo-terminal whose far end the test holds as the board. Connect, the
// port label, Send and Receive, "Port settings" through RFC 2217, a loss said
// at once, Connect again once the server is back, and a window that stays
// alive while Connect waits.
#include <termios.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "board.h"
#include "core/workspace.h"
#include "events.h"
#include "ser2net.h"
#include "serial/kernel_line.h"
#include "serial/port.h"
#include "tempdir.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;
using namespace brunsvoll::workspace;

class NetWindow : public Workbench {
 protected:
  void SetUp() override {
    if (!HaveSer2net()) GTEST_SKIP() << "ser2net is not installed (./dev.sh installs it)";
    server = std::make_unique<Ser2net>(
        dir, std::vector<Ser2net::Connection>{{true, board.name()}, {false, raw_board.name()}});
    ASSERT_TRUE(server->Listening()) << server->Output();
  }
  void ConnectTo(const std::string& name) {
    form().Edit4->setText(QString::fromStdString(name));
    Press(form().Button4);
  }
  std::string Status() { return form().Edit2->text().toStdString(); }
  std::string Label() { return form().PortLabel1->text().toStdString(); }
  std::uint32_t BoardRate() {
    KernelLine k;
    EXPECT_TRUE(ReadKernelLine(board.line(), k));
    return k.ospeed;
  }

  TempDir dir;
  Board board, raw_board;
  std::unique_ptr<Ser2net> server;
};

TEST_F(NetWindow, ARfc2217PortIsConnectedShownAndCarriesTheBytesBothWays) {
  ConnectTo(server->Name(0));
  ASSERT_TRUE(dialogs.calls.empty()) << dialogs.details.front();
  EXPECT_EQ(Label(), server->Name(0) + " \u00b7 19200 8N1");
  for (QPushButton* b : {form().Button3, form().Button5, form().Button6, form().Button9})
    EXPECT_TRUE(b->isEnabled());
  tx_buf[0] = 0xFF;
  tx_buf[1] = 0x12;
  tx_buf[2] = 0xFF;
  tx_len = 3;
  Press(form().Button3);
  EXPECT_EQ(Status(), "3 bytes transmitted");
  EXPECT_EQ(board.Take(3, 2s), "\xFF\x12\xFF");
  board.Send("\xFF\xFF\x01");
  ASSERT_TRUE(RunEventsUntil([&] { return true; }, 300ms));
  Press(form().Button5);
  EXPECT_EQ(Status(), "3 bytes read");
  EXPECT_EQ(LogLines().back(), "FFFF01");

  // Connect again to the open port keeps its connection (a new one would
  // be told the device is in use) and gives it the settings again.
  const Line* first = &form().Port().line();
  ConnectTo(server->Name(0));
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_EQ(&form().Port().line(), first);
  board.Send("z");
  Press(form().Button5);
  EXPECT_EQ(Status(), "1 bytes read");

  // "Port settings" goes to the server, which sets the line.
  dialogs.settings_answers.push_back(LineSettings{115200, 8, Parity::kNone, 1, FlowControl::kNone});
  form().Portsettings1->trigger();
  EXPECT_EQ(BoardRate(), 115200u);
  EXPECT_EQ(Label(), server->Name(0) + " \u00b7 115200 8N1");
}

TEST_F(NetWindow, ARawPortSaysItsSettingsAreTheServers) {
  form().SetPortLineSettings(LineSettings{115200, 8, Parity::kNone, 1, FlowControl::kNone});
  form().SetStatus("before");
  ConnectTo(server->Name(1));
  ASSERT_TRUE(dialogs.calls.empty());
  EXPECT_EQ(Label(), server->Name(1) + " \u00b7 the server's settings");
  EXPECT_EQ(Status(), server->Name(1) +
                          " carries the server's line settings: 115200 8N1 cannot be set over a "
                          "raw TCP port (rfc2217:// sets them)");
  dialogs.settings_answers.push_back(LineSettings{});
  form().Portsettings1->trigger();
  EXPECT_EQ(dialogs.calls.back(), (DialogCall{"message", "Error", "Port settings refused"}));
  raw_board.Send("abc");
  Press(form().Button5);
  EXPECT_EQ(Status(), "3 bytes read");
}

TEST_F(NetWindow, ALostConnectionIsSaidAtOnceAndConnectWorksOnceTheServerIsBack) {
  const std::string closed =
      "the connection to " + server->Name(0).substr(10) + " was closed by the server";
  for (const bool acquiring : {false, true}) {
    ConnectTo(server->Name(0));
    ASSERT_TRUE(dialogs.calls.empty()) << dialogs.details.front();
    if (acquiring) Press(form().Button6);
    form().SetStatus("before");
    server->Stop();
    EXPECT_TRUE(RunEventsUntil([&] { return Status() == closed; }, 3s))
        << (acquiring ? "acquiring: " : "idle: ") << Status();
    EXPECT_EQ(Label(), "no port open");
    EXPECT_FALSE(form().Button3->isEnabled());
    EXPECT_FALSE(form().Timer1->isActive()) << "acquisition stopped";
    ASSERT_TRUE(server->Restart()) << server->Output();
    // ser2net lets the device go a moment after the connection ends.
    ASSERT_TRUE(RunEventsUntil(
        [&] {
          dialogs.calls.clear();
          ConnectTo(server->Name(0));
          return dialogs.calls.empty();
        },
        5s));
    board.Send("x");
    Press(form().Button5);
    EXPECT_EQ(Status(), "1 bytes read") << "connected again without restarting anything";
    form().Disconnect1->trigger();
  }
}

TEST_F(NetWindow, TheWindowStaysAliveWhileConnectWaitsForAnAnswer) {
  // The raw port given as rfc2217:// never answers the COM port option.
  const std::string name = "rfc2217://127.0.0.1:" + std::to_string(server->Port(1));
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(50);
  const auto start = std::chrono::steady_clock::now();
  ConnectTo(name);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 2900ms);
  EXPECT_LT(waited, 5s);
  EXPECT_GE(ticks, 30) << "the event loop ran while Connect waited";
  EXPECT_EQ(
      dialogs.calls,
      (std::vector<DialogCall>{{"message", "Error", "The serial server did not take the port"}}));
  EXPECT_FALSE(form().Button3->isEnabled());
}

}  // namespace
}  // namespace brunsvoll::testing
