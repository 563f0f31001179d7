// brunsvoll-sweep over network ports: real brunsvoll-board processes on
// pseudo-terminals behind Debian's ser2net, each run with a configuration
// the test writes; and local ports that vanish and come back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "campaign/plan.h"
#include "ser2net.h"
#include "strangers_terminal.h"
#include "sweep_process.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;

// A campaign over a network: the connections' time-outs given time.
ProcessResult SweepOverNet(const TempDir& dir, std::vector<std::string> args) {
  return Sweep(dir, std::move(args), 90);
}

// Waits until the board has transformed `frames` frames (or ten seconds
// have passed).
bool WaitForFrames(const TempDir& board_dir, int frames) {
  // At most 1000 rounds of 10 ms make the ten seconds; the count is looked at before each sleep,
  // so a board already done costs no wait.
  for (int i = 0; i < 1000 && Transformed(board_dir) < frames; ++i)
    std::this_thread::sleep_for(10ms);
  // Counted once more, so that the result tells a goal reached from time run out. The board may
  // have gone past `frames` by now, hence >=.
  return Transformed(board_dir) >= frames;
}

class NetSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running, so the tests below can take ser2net for
    // granted.
    if (!HaveSer2net()) GTEST_SKIP() << "ser2net is not installed (./dev.sh installs it)";
  }
  TempDir dir;
};

TEST_F(NetSweep, ACampaignRunsOverEachKindOfPortMixedWithALocalOne) {
  TempDir da, db, dc;
  // Each board has a folder of its own, because Transformed counts the frames by folder.
  BoardProcess a(da, {"--no-link", "--fast"}), b(db, {"--no-link", "--fast"}),
      c(dc, {"--no-link", "--fast"});
  // True asks for an RFC 2217 port and false for a raw one; Name(0) and Name(1) follow the order
  // of this list.
  Ser2net server(dir, {{true, a.Port()}, {false, b.Port()}});
  ASSERT_TRUE(server.Listening()) << server.Output();
  const auto r = SweepOverNet(dir, {"--port", server.Name(0), "--port", server.Name(1), "--port",
                                    c.Port(), "impulses", "constant", "edges", "--report", "out"});
  EXPECT_EQ(r.status, 0) << r.err << "(frames out of range do not fail the run)";
  const std::string summary = ReadFile(dir / "out/summary.txt");
  EXPECT_EQ(Totals(summary),
            "totals: 81 frames, 76 passed, 0 failed, 0 no answer, 5 out of range, 0 skipped")
      << summary;
  for (const std::string& port : {server.Name(0), server.Name(1), c.Port()})
    EXPECT_NE(summary.find("port " + port + ": "), std::string::npos) << port;
  EXPECT_GT(Transformed(da), 0);
  EXPECT_GT(Transformed(db), 0);
  // The three counts add up to the whole plan, 76 passed and 5 out of range, so no frame was lost
  // or sent to two boards.
  EXPECT_EQ(Transformed(da) + Transformed(db) + Transformed(dc), 81);
  EXPECT_NE(summary.find("on " + server.Name(0) + ", " + server.Name(1) + ", " + c.Port()),
            std::string::npos)
      << summary.substr(0, 200);
}

TEST_F(NetSweep, FramesFullOfFFBytesPassBitExact) {
  // Negative samples and answers are 0xFF bytes in a row: each is doubled on
  // the wire and must come back single.
  campaign::Plan plan;
  std::string error;
  // The test builds the same suite itself to look at the bytes the sweep will send.
  ASSERT_TRUE(campaign::AddSuites("constant", std::nullopt, "", plan, error)) << error;
  std::size_t ff = 0;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const campaign::PlannedFrame frame = plan.Frame(i);
    ASSERT_TRUE(frame.bytes);
    for (const std::uint8_t byte : *frame.bytes) ff += byte == 0xFF;
  }
  // Guards the test's own premise: if the constant frames changed and held few FF bytes, the run
  // below would pass without trying the doubling.
  EXPECT_GT(ff, 600u);
  TempDir da;
  BoardProcess a(da, {"--no-link", "--fast"});
  Ser2net server(dir, {{true, a.Port()}});
  ASSERT_TRUE(server.Listening()) << server.Output();
  const auto r = SweepOverNet(dir, {"--port", server.Name(0), "constant", "--report", "out"});
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(Totals(ReadFile(dir / "out/summary.txt")),
            "totals: 7 frames, 7 passed, 0 failed, 0 no answer, 0 out of range, 0 skipped");
}

TEST_F(NetSweep, TheRateSetThroughRfc2217ReachesTheBoardsLine) {
  // Boards listening at 115 200 behind a server set up for 19 200: only the
  // rate asked for through RFC 2217 reaches a pseudo-terminal; a raw port
  // keeps the server's, and its board hears garbled bytes.
  TempDir da, db;
  BoardProcess a(da, {"--no-link", "--fast", "--baud", "115200"});
  BoardProcess b(db, {"--no-link", "--fast", "--baud", "115200"});
  // Both ports start at the server's 19 200, so a board can be heard only if the sweep changes the
  // rate.
  Ser2net server(dir, {{true, a.Port(), "19200n81"}, {false, b.Port(), "19200n81"}});
  ASSERT_TRUE(server.Listening()) << server.Output();
  // No --baud here, so the line stays at a rate the board does not listen at. The count of 0 also
  // makes the 7 further down the work of the fast run alone.
  const auto at_19200 =
      SweepOverNet(dir, {"--port", server.Name(0), "constant", "--report", "slow"});
  EXPECT_EQ(at_19200.status, 1);
  EXPECT_EQ(Transformed(da), 0);
  const auto fast = SweepOverNet(
      dir, {"--port", server.Name(0), "--baud", "115200", "constant", "--report", "fast"});
  EXPECT_EQ(fast.status, 0) << fast.err << fast.out;
  EXPECT_EQ(Transformed(da), 7);
  const auto raw = SweepOverNet(
      dir, {"--port", server.Name(1), "--baud", "115200", "constant", "--report", "raw"});
  // The same --baud as in the run that passed: the kind of port is all that differs.
  EXPECT_EQ(raw.status, 1);
  EXPECT_EQ(Transformed(db), 0) << "a raw port cannot set the rate";
}

TEST_F(NetSweep, AServerStoppedMidRunIsNoAnswerThereWhileTheOthersGoOn) {
  // Boards at the line rate, so that the run is long enough to stop one
  // server in its middle; it is waited for one second, and does not return.
  TempDir da, db, dir_b;
  BoardProcess a(da, {"--no-link"}), b(db, {"--no-link"});
  // Two servers with a folder each, so that one can be stopped while the other keeps serving.
  Ser2net server_a(dir, {{true, a.Port()}});
  Ser2net server_b(dir_b, {{true, b.Port()}});
  ASSERT_TRUE(server_a.Listening() && server_b.Listening());
  ProcessResult r;
  // The sweep runs in a thread so that the test can stop a server meanwhile. `r` is written there
  // and must not be read before join().
  std::thread run([&] {
    r = SweepOverNet(dir, {"--port", server_a.Name(), "--port", server_b.Name(), "constant",
                           "--report", "out", "--reopen", "1"});
  });
  // EXPECT and not ASSERT: an ASSERT would return with the thread still joinable, and its
  // destructor would end the whole test program.
  EXPECT_TRUE(WaitForFrames(db, 1));
  server_b.Stop();
  run.join();
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string summary = ReadFile(dir / "out/summary.txt");
  // Only the frame under way at the stopped server goes without an answer; the frames not yet sent
  // go to the other board, which makes 6 passed and 1 no answer.
  EXPECT_EQ(Totals(summary),
            "totals: 7 frames, 6 passed, 0 failed, 1 no answer, 0 out of range, 0 skipped")
      << summary;
  const std::string server = server_b.Name().substr(10);
  EXPECT_NE(summary.find(server_b.Name() + "  NO ANSWER"), std::string::npos) << summary;
  EXPECT_NE(summary.find("the connection to " + server + " was closed by the server"),
            std::string::npos)
      << summary;
  EXPECT_NE(r.out.find("port " + server_b.Name() + " given up: it did not come back"),
            std::string::npos)
      << r.out;
  // A port given up does not cost the run its reports: the files are written all the same.
  for (const char* file : {"results.csv", "junit.xml", "report.html"})
    EXPECT_TRUE(Exists(dir / ("out/" + std::string(file)))) << file;
}

TEST_F(NetSweep, AServerThatComesBackIsReopenedAndTheRunGoesOnThere) {
  TempDir da;
  BoardProcess a(da, {"--no-link"});
  Ser2net server(dir, {{true, a.Port()}});
  ASSERT_TRUE(server.Listening());
  ProcessResult r;
  std::thread run([&] {
    r = SweepOverNet(dir, {"--port", server.Name(), "constant", "--report", "out"});
  });
  // Two of the seven frames are done before the stop, so the break falls inside the run with
  // frames left for the reopened port.
  EXPECT_TRUE(WaitForFrames(da, 2));
  server.Stop();
  std::this_thread::sleep_for(1s);
  // EXPECT here too, as the thread is still running and has to be joined.
  EXPECT_TRUE(server.Restart()) << server.Output();
  run.join();
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string summary = ReadFile(dir / "out/summary.txt");
  // The frame cut off by the stop is not sent again: it stays a no answer and makes the status 1,
  // though the port came back.
  EXPECT_EQ(Totals(summary),
            "totals: 7 frames, 6 passed, 0 failed, 1 no answer, 0 out of range, 0 skipped")
      << summary;
  // The server is away for at least the second slept above, so a time below 1.0 s would be wrong.
  EXPECT_TRUE(std::regex_search(summary, std::regex("; reopened after [1-4]\\.[0-9] s")))
      << summary;
  EXPECT_NE(summary.find("reopened 1 time"), std::string::npos) << summary;
}

TEST_F(NetSweep, TheManualsConfigurationForOneBoardServesItOnBothPorts) {
  // The configuration exactly as "Boards on other machines" gives it, with
  // its device and ports replaced by the test's own.
  const std::string manual = ReadFile(SERIAL_PORTS_MANUAL);
  const auto section = manual.find("### A server for one board");
  ASSERT_NE(section, std::string::npos);
  const auto start = manual.find("```yaml\n", section);
  ASSERT_NE(start, std::string::npos);
  // "```yaml\n" is 8 characters: start + 8 is the first character of the configuration, and
  // searching from there finds the closing fence and not the opening one.
  const auto end = manual.find("```", start + 8);
  std::string config = manual.substr(start + 8, end - start - 8);
  const std::string device = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
  TempDir da, db;
  BoardProcess a(da, {"--no-link", "--fast"});
  // Replaces every occurrence and returns how many there were. Each search starts again at the
  // beginning, so `to` must not contain `from`, or the loop would not end.
  const auto replace = [&config](const std::string& from, const std::string& to) {
    int n = 0;
    for (auto at = config.find(from); at != std::string::npos; at = config.find(from), ++n)
      config.replace(at, from.size(), to);
    return n;
  };
  // The counts tie the test to the manual: the device stands there twice and each port number
  // once. If the manual's text changes, these fail before a server is started on a half-replaced
  // configuration.
  EXPECT_EQ(replace(device, a.Port()), 2);
  EXPECT_EQ(replace(",4001\n", ",@PORT0@\n"), 1);
  EXPECT_EQ(replace(",4002\n", ",@PORT1@\n"), 1);
  Ser2net server(dir, config, 2);
  ASSERT_TRUE(server.Listening()) << config << server.Output();
  const std::string rfc2217 = "rfc2217://127.0.0.1:" + std::to_string(server.Port(0));
  const std::string raw = "socket://127.0.0.1:" + std::to_string(server.Port(1));
  const auto r = SweepOverNet(dir, {"--port", rfc2217, "constant", "--report", "a"});
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  // The server lets the device go a moment after the connection closed.
  ProcessResult second;
  // Up to 20 tries with 200 ms between them, ending at the first that passes; a try made while the
  // device is still held may fail.
  for (int i = 0; i < 20; ++i) {
    second = SweepOverNet(dir, {"--port", raw, "constant", "--report", "b"});
    if (second.status == 0) break;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(second.status, 0) << second.err << second.out;
  // Two full runs of 7 frames make 14; a failed try may have reached the board as well, so more is
  // allowed.
  EXPECT_GE(Transformed(da), 14) << "each port reached the board";
}

TEST_F(NetSweep, NobodyListeningIsARunThatCannotBeMade) {
  const std::string name = "rfc2217://127.0.0.1:" + std::to_string(FreeLoopbackPort());
  const auto r = SweepOverNet(dir, {"--port", name, "constant", "--report", "out"});
  // Status 2 says that the run could not be made, as against 1 for a run whose frames did not all
  // pass.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("brunsvoll-sweep: cannot open the port " + name +
                       ": Failure to connect to the serial server: " + name.substr(10) +
                       ": Connection refused"),
            std::string::npos)
      << r.err;
  // This name is refused for its form, as it has no port number, and the message says so and not
  // that a connection failed.
  const auto bad = SweepOverNet(dir, {"--port", "rfc2217://lab-pi", "constant", "--report", "out"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("Not a network port name: rfc2217://lab-pi names no port number"),
            std::string::npos)
      << bad.err;
}

TEST(LocalSweep, APortThatVanishesAndComesBackIsReopened) {
  // A link in the test's folder follows the board, as a /dev/serial/by-id
  // name follows a USB adapter: the board is stopped, its pseudo-terminal
  // and link go, and a new board makes them again.
  TempDir dir, da, db;
  // The sweep is given the link and not the pseudo-terminal's own name, which may be another one
  // for the second board.
  const std::string link = dir / "BOARD";
  auto a = std::make_unique<BoardProcess>(da, std::vector<std::string>{"--link", link});
  // ASSERT is fine here, before the thread starts; after that only EXPECT is used until join().
  ASSERT_FALSE(a->Port().empty());
  ProcessResult r;
  std::thread run([&] { r = SweepOverNet(dir, {"--port", link, "constant", "--report", "out"}); });
  EXPECT_TRUE(WaitForFrames(da, 2));
  a->Stop();
  std::this_thread::sleep_for(800ms);
  // Made with the same link, so the waiting sweep finds the port under the name it knows. Its own
  // folder keeps its count apart from the first board's.
  BoardProcess b(db, {"--link", link});
  run.join();
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string summary = ReadFile(dir / "out/summary.txt");
  EXPECT_EQ(Totals(summary),
            "totals: 7 frames, 6 passed, 0 failed, 1 no answer, 0 out of range, 0 skipped")
      << summary;
  // The gap is only 800 ms, so unlike the server's case above a time that starts with 0 is
  // accepted.
  EXPECT_TRUE(std::regex_search(summary, std::regex("; reopened after [0-4]\\.[0-9] s")))
      << summary;
  EXPECT_GT(Transformed(db), 0) << "the new board ran the rest";
}

TEST(LocalSweep, AStrangersTerminalIsRefusedNamingItsProgram) {
  TempDir dir;
  // A pseudo-terminal with a program of its own, sleep, running on it. Frames sent there would
  // reach a stranger's session, so the sweep has to refuse before it writes.
  StrangersTerminal shell;
  ASSERT_TRUE(shell.Ready());
  const auto r = SweepOverNet(dir, {"--port", shell.name(), "constant", "--report", "out"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(
      r.err.find("brunsvoll-sweep: cannot open the port " + shell.name() +
                 ": Failure to open COM port: " + shell.name() + " is the terminal of sleep (pid " +
                 std::to_string(shell.pid()) + "), not a board"),
      std::string::npos)
      << r.err;
  EXPECT_FALSE(Exists(dir / "out/summary.txt")) << "nothing was run";
}

}  // namespace
}  // namespace brunsvoll::testing
