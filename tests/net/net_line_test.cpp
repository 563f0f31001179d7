// Network ports through Debian's ser2net in front of a pseudo-terminal whose
// far end the test holds as the board: what passes, what the server is
// told, what a lost connection says; and, through a server of the test's
// own, a setting refused and a hostile server bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "board.h"
#include "fake_com_server.h"
#include "net/open_line.h"
#include "net/socket_line.h"
#include "ser2net.h"
#include "serial/kernel_line.h"
#include "serial/pending_input.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class NetPort : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test's body from running, so the tests need not look for
  // ser2net themselves.
  void SetUp() override {
    if (!HaveSer2net()) GTEST_SKIP() << "ser2net is not installed (./dev.sh installs it)";
  }
  // ser2net with an RFC 2217 port in front of `device` and a raw port in
  // front of `raw_device`. ser2net lets a device go some time after its
  // connection closed (a connection that comes sooner is told "Port's
  // device already in use"), so each kind gets a device of its own.
  std::unique_ptr<Ser2net> Serve(const std::string& device, const std::string& raw_device) {
    // The order here fixes the index the tests use: 0 is the RFC 2217 port, 1 the raw one, in
    // Name() as in Port().
    auto s = std::make_unique<Ser2net>(
        dir, std::vector<Ser2net::Connection>{{true, device}, {false, raw_device}});
    EXPECT_TRUE(s->Listening()) << s->Output();
    return s;
  }
  LineOpening Open(const std::string& name, const LineSettings& line = {}) {
    return OpenLine(PosixPorts(), name, line);
  }
  // Collects up to `want` bytes and returns early on a failed read, so the result may be shorter
  // and the caller has to compare it.
  static std::string ReadFor(Line& line, std::size_t want, std::chrono::milliseconds time) {
    std::string got;
    const auto end = Clock::now() + time;
    std::uint8_t buf[4096];
    while (got.size() < want && Clock::now() < end) {
      // Asks for no more than is still missing, so bytes beyond `want` stay on the line for the
      // next reader. The short wait lets the loop look at its deadline about every 50 ms.
      const auto r = line.Read(std::span(buf, std::min(sizeof buf, want - got.size())), 50ms);
      if (!r) break;
      got.append(reinterpret_cast<const char*>(buf), r.value);
    }
    return got;
  }
  // The rate the board's end of the line runs at.
  std::uint32_t BoardRate() {
    KernelLine k;
    EXPECT_TRUE(ReadKernelLine(board.line(), k));
    termios t{};
    tcgetattr(board.line(), &t);
    // When the speed bits say the rate is none of the termios constants, the number itself is
    // taken from the kernel's structure. 115200 has a constant and goes through BaudOf, while
    // 74880 has none and must come from ospeed.
    return (t.c_cflag & CBAUD) == KernelOtherRate() ? k.ospeed : BaudOf(t);
  }

  // A test keeps its server in a local variable, so the server is gone before this directory and
  // the boards it uses are destroyed.
  TempDir dir;
  Board board;
  Board raw_board;  // behind the raw port
};

// Each byte value in order, `times` over, then a run of 300 bytes of 0xFF. That value is Telnet's
// escape byte and has to be doubled on an RFC 2217 connection, so a long run would show one lost
// or left double. With 4 the result is 1324 bytes.
std::string AllBytes(int times) {
  std::string all;
  for (int t = 0; t < times; ++t)
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  all += std::string(300, '\xFF');
  return all;
}

TEST_F(NetPort, EveryByteValuePassesBothWaysOnEachKind) {
  const auto server = Serve(board.name(), raw_board.name());
  const std::string bytes = AllBytes(4);
  for (const std::string& name : {server->Name(0), server->Name(1)}) {
    // The far end must match the port: index 0 has `board` behind it and index 1 has `raw_board`.
    Board& end = name == server->Name(0) ? board : raw_board;
    LineOpening o = Open(name);
    ASSERT_TRUE(o.opened) << name << ": " << OpenFailureText(o) << ": "
                          << OpenFailureDetail(o, name);
    Line& line = *o.line;
    EXPECT_EQ(line.InputLost(), std::nullopt) << "a server offers no driver counters";
    const auto sent = line.Write(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 1000ms);
    EXPECT_TRUE(sent) << name;
    EXPECT_EQ(sent.value, bytes.size()) << name;
    // Compared inside EXPECT_TRUE, so a failure prints the name and not more than a thousand
    // binary bytes.
    EXPECT_TRUE(end.Take(bytes.size(), 3s) == bytes) << name << ": bit-exact to the board";
    end.Send(bytes);
    EXPECT_TRUE(ReadFor(line, bytes.size(), 3s) == bytes) << name << ": bit-exact from it";
    EXPECT_TRUE(line.IsSame(name));
    EXPECT_FALSE(line.IsSame(name + "1"));
  }
}

TEST_F(NetPort, TheConnectionFindsADeadPeerByItself) {
  const auto server = Serve(board.name(), raw_board.name());
  LineOpening o = Open(server->Name(1));
  ASSERT_TRUE(o.opened);
  // The descriptor to wait on is the socket itself, so the options can be read back from the
  // kernel instead of trusting what was asked.
  const int fd = o.line->WaitFd();
  const auto option = [fd](int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    EXPECT_EQ(getsockopt(fd, level, name, &value, &size), 0);
    return value;
  };
  // Keepalive finds a peer that vanishes while nothing is sent: the first probe goes out after the
  // idle time, further ones at the interval, and the connection fails once the set number stay
  // unanswered.
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), kKeepIdleSeconds);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), kKeepIntervalSeconds);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), kKeepProbes);
  // Covers the other case, data sent but never acknowledged, and is counted in milliseconds where
  // the keepalive times are in seconds.
  EXPECT_EQ(option(IPPROTO_TCP, TCP_USER_TIMEOUT), static_cast<int>(kUnacknowledgedMs));
  // Without this a small write could be held back until earlier data is acknowledged.
  EXPECT_EQ(option(IPPROTO_TCP, TCP_NODELAY), 1);
}

TEST_F(NetPort, TheSettingsReachTheServersSerialPortAndComeBackChecked) {
  const auto server = Serve(board.name(), raw_board.name());
  const LineSettings fast{115200, 8, Parity::kNone, 1, FlowControl::kNone};
  LineOpening o = Open(server->Name(0), fast);
  ASSERT_TRUE(o.opened) << OpenFailureDetail(o, "");
  // Measured at the board's end of the pseudo-terminal, so it shows that the rate really arrived
  // and not just that the line reports it.
  EXPECT_EQ(BoardRate(), 115200u) << "ser2net set the pseudo-terminal's rate";
  EXPECT_EQ(o.line->Settings(), fast);
  // Changes the rate, the stop bits and the flow control together on the open line. The rate is
  // one without a termios constant, so it also tests the path for arbitrary rates.
  const LineSettings odd{74880, 8, Parity::kNone, 2, FlowControl::kRtsCts};
  EXPECT_EQ(o.line->Apply(odd).error, 0);
  EXPECT_EQ(BoardRate(), 74880u);
  EXPECT_EQ(o.line->Settings(), odd);
  EXPECT_LT(o.line->RoundTrip(), 1000ms);

  // A raw port carries the server's settings: nothing is sent, and saying so
  // is the refusal.
  LineOpening raw = Open(server->Name(1), fast);
  ASSERT_TRUE(raw.opened);
  // The raw line reports no settings at all, although `fast` was passed to Open, because it cannot
  // know what the server uses.
  EXPECT_EQ(raw.line->Settings(), std::nullopt);
  const ApplyResult r = raw.line->Apply(fast);
  EXPECT_NE(r.error, 0);
  EXPECT_EQ(raw.line->ApplyFailureDetail(r, fast),
            server->Name(1) +
                " carries the server's line settings: 115200 8N1 cannot be set "
                "over a raw TCP port (rfc2217:// sets them).");
}

TEST_F(NetPort, AServerThatKeepsItsRateFailsConnectNamingTheSettingAndWhatItKept) {
  // This server answers with 19200 baud whatever rate it is asked for, so a client that did not
  // compare the answer would believe it had 115200.
  FakeComServer server(FakeComServer::Behaviour::kKeepsBaud, 19200);
  LineOpening o =
      Open(server.Name(), LineSettings{115200, 8, Parity::kNone, 1, FlowControl::kNone});
  EXPECT_FALSE(o.opened);
  EXPECT_EQ(OpenFailureText(o), "The serial server did not take the port");
  const std::string host = server.Name().substr(10);
  EXPECT_EQ(OpenFailureDetail(o, server.Name()),
            "the server " + host + " kept 19200 baud; 115200 asked");
  // At the rate it keeps it opens, and "Port settings" is refused the same way.
  LineOpening ok = Open(server.Name());
  // The default settings ask for 19200 baud, the very rate this server keeps, so nothing is
  // refused.
  ASSERT_TRUE(ok.opened) << OpenFailureDetail(ok, "");
  // Asks for even parity as well as the other rate. The message must still name the rate as what
  // was refused.
  const LineSettings fast{115200, 8, Parity::kEven, 1, FlowControl::kNone};
  const ApplyResult r = ok.line->Apply(fast);
  EXPECT_NE(r.error, 0);
  EXPECT_EQ(ok.line->ApplyFailureDetail(r, fast),
            "The port did not take 115200 baud, 8 data bits, even parity, 1 stop bit, no flow "
            "control (the server " +
                host +
                " kept 19200 baud; 115200 asked). It keeps 19200 baud, 8 data bits, no parity, 1 "
                "stop bit, no flow control.");
  // A refused change counts as not made at all: the parity asked for along with the rate must not
  // show up in the line's settings either.
  EXPECT_EQ(ok.line->Settings(), LineSettings{});
}

TEST_F(NetPort, AHostileServerIsBoundedAndNamed) {
  {
    FakeComServer server(FakeComServer::Behaviour::kEndlessSubnegotiation);
    const auto start = Clock::now();
    LineOpening o = Open(server.Name());
    EXPECT_FALSE(o.opened);
    // Waiting for an answer takes up to 3 s before it is given up, so less than 2 s shows that the
    // fault itself ended the attempt.
    EXPECT_LT(Clock::now() - start, 2s) << "a fault, found at once, not a time-out";
    EXPECT_EQ(OpenFailureDetail(o, server.Name()),
              "the server " + server.Name().substr(10) +
                  " broke the Telnet protocol: a subnegotiation longer than 256 bytes");
  }
  {
    // Here the opening succeeds and the fault comes on a working line, so it has to surface
    // through Read and LossText instead of through the opening's failure.
    FakeComServer server(FakeComServer::Behaviour::kSubnegotiationLater);
    LineOpening o = Open(server.Name());
    ASSERT_TRUE(o.opened) << OpenFailureDetail(o, "");
    const std::uint8_t frame[4] = {0x33, 0, 0, 0};
    ASSERT_EQ(o.line->Write(frame, 200ms).value, 4u);
    std::uint8_t buf[4096];
    Result<std::size_t> r;
    // Reads until one fails, giving up after 50 reads of at most 100 ms, about 5 s. What arrives
    // before the fault is not looked at.
    for (int i = 0; i < 50 && (r = o.line->Read(buf, 100ms)); ++i) {
    }
    EXPECT_EQ(r.error, EPROTO);
    EXPECT_EQ(o.line->LossText(r.error),
              "the server " + server.Name().substr(10) +
                  " broke the Telnet protocol: a subnegotiation longer than 256 bytes");
  }
}

TEST_F(NetPort, AFloodIsTakenNoFasterThanTheReaderAsksAndTheTakingStaysBounded) {
  // ser2net in front of pseudo-terminals the test floods itself, without
  // ever waiting for room.
  struct Flooded {
    Flooded() {
      char name[128] = {};
      termios raw{};
      // Raw mode makes the pseudo-terminal pass the bytes on as they are, with no echo, line
      // editing or flow-control characters.
      cfmakeraw(&raw);
      EXPECT_EQ(openpty(&far, &near, name, &raw, nullptr), 0);
      path = name;
      // With the far end non-blocking, a write into a full terminal fails at once. The flooding
      // thread can then sleep briefly and look at its stop flag instead of hanging in write().
      fcntl(far, F_SETFL, fcntl(far, F_GETFL) | O_NONBLOCK);
    }
    ~Flooded() {
      close(far);
      close(near);
    }
    int far = -1, near = -1;
    std::string path;
  } telnet, raw;
  const auto server = Serve(telnet.path, raw.path);
  for (const std::string& name : {server->Name(0), server->Name(1)}) {
    const int far = name == server->Name(0) ? telnet.far : raw.far;
    LineOpening o = Open(name);
    ASSERT_TRUE(o.opened) << name;
    std::atomic<bool> stop{false};
    // Writes until told to stop, and for 20 s at the most. The block is nothing but 0xFF, which
    // travels doubled on the Telnet port, so the bound has to hold there after the escapes are
    // undone.
    std::thread flood([&] {
      const std::string block(4096, '\xFF');
      const auto end = Clock::now() + 20s;
      while (!stop && Clock::now() < end)
        if (write(far, block.data(), block.size()) < 0) std::this_thread::sleep_for(1ms);
    });
    std::uint8_t buf[100];
    const auto r = o.line->Read(buf, 500ms);
    // From here to the join the checks are EXPECTs. A failed ASSERT would return with the thread
    // still joinable, and destroying such a thread ends the whole program.
    EXPECT_TRUE(r);
    EXPECT_EQ(r.value, sizeof buf) << name << ": a read gives no more than it was asked";
    EXPECT_EQ(buf[0], 0xFF) << name;
    PendingInput pending(1 << 20);
    pending.Start(*o.line);
    // Allows up to 10 s for the 1 MiB bound to be reached and goes on as soon as it is.
    for (int i = 0; i < 1000 && pending.Count() < (1u << 20); ++i)
      std::this_thread::sleep_for(10ms);
    // The flood is still running, so taking that went beyond the bound would have time to show in
    // the count.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(pending.Count(), 1u << 20) << name << ": full, and no fuller";
    pending.Stop();
    stop = true;
    flood.join();
  }
}

TEST_F(NetPort, LosingTheConnectionIsAFailedReadThatSaysWhy) {
  const auto server = Serve(board.name(), raw_board.name());
  LineOpening o = Open(server->Name(0));
  ASSERT_TRUE(o.opened);
  board.Send("ab");
  // Shows that the connection works and takes the two bytes off it, so the read after the stop can
  // find only the close.
  EXPECT_EQ(ReadFor(*o.line, 2, 2s), "ab");
  server->Stop();
  std::uint8_t buf[16];
  const auto start = Clock::now();
  // Allowed to wait 2 s, but the close has to end it within one.
  const auto r = o.line->Read(buf, 2000ms);
  EXPECT_LT(Clock::now() - start, 1000ms) << "a close is no wait for more";
  EXPECT_EQ(r.error, kClosedByPeer);
  EXPECT_EQ(o.line->LossText(r.error),
            "the connection to " + server->Name(0).substr(10) + " was closed by the server");
  // The first write after a close can still succeed, because the kernel accepts the data before
  // the other side's refusal is known. The check fails only if two writes in a row both succeed.
  EXPECT_FALSE(o.line->Write(std::span(buf, 16), 200ms).error == 0 &&
               o.line->Write(std::span(buf, 16), 200ms).error == 0)
      << "writes fail too";
}

TEST_F(NetPort, ConnectSaysWhyNoConnectionWasMade) {
  // A loopback port that nobody listens on, which the system refuses at once instead of letting
  // the attempt time out.
  const std::uint16_t nobody = FreeLoopbackPort();
  const auto server = Serve(board.name(), raw_board.name());
  // The RFC 2217 scheme aimed at the raw port: the TCP connection is made, but nothing there
  // answers the Telnet option, so this case runs into the 3 s limit.
  const std::string raw_as_rfc2217 = "rfc2217://127.0.0.1:" + std::to_string(server->Port(1));
  // The ".invalid" name belongs to a domain reserved for names that never exist, so the look-up
  // fails on any network. An address in brackets must keep them in the message, so that the port
  // stays readable.
  const struct {
    std::string name, text, detail;
  } cases[] = {
      {"rfc2217://127.0.0.1:" + std::to_string(nobody), "Failure to connect to the serial server",
       "127.0.0.1:" + std::to_string(nobody) + ": Connection refused"},
      {"socket://[::1]:" + std::to_string(nobody), "Failure to connect to the serial server",
       "[::1]:" + std::to_string(nobody) + ": Connection refused"},
      {"rfc2217://no-such-host.invalid:4001", "Failure to connect to the serial server",
       "no-such-host.invalid: no such host"},
      {"rfc2217://127.0.0.1:99999", "Not a network port name",
       "the port number \"99999\" is not from 1 to 65535"},
      {raw_as_rfc2217, "The serial server did not take the port",
       "the server 127.0.0.1:" + std::to_string(server->Port(1)) +
           " did not answer the COM port option of RFC 2217 within 3 s (if it is a raw TCP port, "
           "socket://127.0.0.1:" +
           std::to_string(server->Port(1)) + " reaches it)"},
  };
  for (const auto& c : cases) {
    const auto start = Clock::now();
    LineOpening o = Open(c.name);
    EXPECT_FALSE(o.opened) << c.name;
    EXPECT_EQ(OpenFailureText(o), c.text) << c.name;
    EXPECT_EQ(OpenFailureDetail(o, c.name), c.detail) << c.name;
    // Leaves room above the 3 s an unanswered option takes, the longest wait these cases are meant
    // to meet.
    EXPECT_LT(Clock::now() - start, 6s) << c.name << ": Connect's wait is bounded";
  }
  board.TakeAll(50ms);
}

}  // namespace
}  // namespace brunsvoll::testing
