// "Connect" step by step, with the steps a pseudo-terminal never fails made
// to fail by a port layer that passes everything else to the real one.
#include "serial/connect.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <set>

#include "board.h"

namespace brunsvoll {
namespace {

using namespace std::chrono_literals;
using testing::Board;

// The real port layer, but the step `fail` fails (once each time it is set),
// and every descriptor opened and closed is recorded.
class FailingPorts final : public PortLayer {
 public:
  std::optional<ConnectStep> fail;
  std::multiset<int> opened, closed;

  int Open(const std::string& name) override {
    if (Fails(ConnectStep::kOpen)) return -1;
    const int fd = PortLayer::Open(name);
    if (fd >= 0) opened.insert(fd);
    return fd;
  }
  bool SetQueueSizes(int fd, int rx, int tx) override {
    return !Fails(ConnectStep::kQueueSizes) && PortLayer::SetQueueSizes(fd, rx, tx);
  }
  bool GetSettings(int fd, termios& s) override {
    return !Fails(ConnectStep::kGetSettings) && PortLayer::GetSettings(fd, s);
  }
  bool BuildSettings(termios& s) override {
    return !Fails(ConnectStep::kBuildMode) && PortLayer::BuildSettings(s);
  }
  bool SetSettings(int fd, const termios& s) override {
    return !Fails(ConnectStep::kSetSettings) && PortLayer::SetSettings(fd, s);
  }
  bool SetTimeouts(int fd, const CommTimeouts& t) override {
    return !Fails(ConnectStep::kTimeouts) && PortLayer::SetTimeouts(fd, t);
  }
  void Close(int fd) override {
    closed.insert(fd);
    PortLayer::Close(fd);
  }

 private:
  bool Fails(ConnectStep step) {
    if (fail != step) return false;
    fail.reset();
    return true;
  }
};

constexpr struct {
  ConnectStep step;
  const char* text;
} kSteps[] = {
    {ConnectStep::kOpen, "Failure to open COM port"},
    {ConnectStep::kQueueSizes, "SetupComm() failed"},
    {ConnectStep::kGetSettings, "GetCommState() failed"},
    {ConnectStep::kBuildMode, "BuildCommDCB() failed"},
    {ConnectStep::kSetSettings, "SetCommState() failed"},
    {ConnectStep::kTimeouts, "SetCommTimeouts() failed"},
};

TEST(Connect, AFailedStepClosesWhatItOpenedAndARetrySucceeds) {
  Board board;
  for (const auto& s : kSteps) {
    EXPECT_STREQ(ConnectFailureText(s.step), s.text);
    FailingPorts ports;
    ports.fail = s.step;
    int handle = -1;
    termios dcb{};
    dcb.c_cc[VMIN] = 99;
    EXPECT_EQ(Connect(ports, board.name(), handle, dcb), s.step) << s.text;
    EXPECT_EQ(handle, -1) << s.text;
    EXPECT_EQ(dcb.c_cc[VMIN], 99) << "com_dcb changes only with a connection: " << s.text;
    EXPECT_EQ(ports.opened, ports.closed) << s.text;
    EXPECT_EQ(ports.opened.size(), s.step == ConnectStep::kOpen ? 0u : 1u) << s.text;
    int on = -1;
    ASSERT_EQ(ioctl(board.line(), TIOCGEXCL, &on), 0);
    EXPECT_EQ(on, 0) << "not left in exclusive mode: " << s.text;

    // The retry opens the same port.
    EXPECT_EQ(Connect(ports, board.name(), handle, dcb), std::nullopt) << s.text;
    ASSERT_GE(handle, 0);
    ports.Close(handle);
  }
}

TEST(Connect, ASecondConnectKeepsTheOpenPortUnlessTheNewOneIsUp) {
  Board a, b;
  FailingPorts ports;
  int handle = -1;
  termios dcb{};
  ASSERT_EQ(Connect(ports, a.name(), handle, dcb), std::nullopt);
  const int on_a = handle;

  // Failures, whichever step: the connection to a stays, and so does its
  // lock.
  EXPECT_EQ(Connect(ports, a.name(), handle, dcb), ConnectStep::kOpen) << "held by this program";
  EXPECT_EQ(Connect(ports, "/dev/null", handle, dcb), ConnectStep::kGetSettings);
  ports.fail = ConnectStep::kTimeouts;
  EXPECT_EQ(Connect(ports, b.name(), handle, dcb), ConnectStep::kTimeouts);
  EXPECT_EQ(handle, on_a);
  EXPECT_EQ(ports.closed.count(on_a), 0u);
  EXPECT_EQ(PosixPorts().Open(a.name()), -1);
  const std::string probe = "still here";
  EXPECT_EQ(ports.Write(handle, {reinterpret_cast<const std::uint8_t*>(probe.data()), probe.size()},
                        200ms),
            probe.size());
  EXPECT_EQ(a.Take(probe.size(), 1s), probe);

  // A port that comes up replaces the old one, which is closed and free.
  ASSERT_EQ(Connect(ports, b.name(), handle, dcb), std::nullopt);
  EXPECT_NE(handle, -1);
  EXPECT_EQ(ports.closed.count(on_a), 1u);
  const int reopened = PosixPorts().Open(a.name());
  EXPECT_GE(reopened, 0);
  PosixPorts().Close(reopened);
  EXPECT_EQ(ports.Write(handle, {reinterpret_cast<const std::uint8_t*>(probe.data()), probe.size()},
                        200ms),
            probe.size());
  EXPECT_EQ(b.Take(probe.size(), 1s), probe);
  ports.Close(handle);
  EXPECT_EQ(ports.opened, ports.closed) << "nothing leaked";
}

}  // namespace
}  // namespace brunsvoll
