// brunsvoll-batch on a network port: Debian's ser2net in front of a
// pseudo-terminal whose far end the test holds as the board.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "board.h"
#include "run_process.h"
#include "ser2net.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;

TEST(NetBatch, AScriptConnectsToAnRfc2217PortAndSaysWhenTheServerGoes) {
  if (!HaveSer2net()) GTEST_SKIP() << "ser2net is not installed (./dev.sh installs it)";
  TempDir dir;
  Board board;
  Ser2net server(dir, {{true, board.name()}});
  ASSERT_TRUE(server.Listening()) << server.Output();
  std::thread answer([&] {
    // Once the script has sent its byte, the board answers it, and the
    // server goes away.
    if (board.Take(1, 10s) == "\x5A") board.Send("\xFF\x01");
    std::this_thread::sleep_for(800ms);
    server.Stop();
  });
  std::string script =
      "set Edit4 PORT\n"
      "press Button4\n"
      "print PortLabel1\n"
      "set Edit1 " +
      dir.Write("one.asm", "5A\n") +
      "\n"
      "press Button2\n"
      "press Button3\n"
      "wait 500\n"
      "press Button5\n"
      "wait 1500\n"
      "print PortLabel1\n";
  script.replace(script.find("PORT"), 4, server.Name());
  const auto r = RunBatch(script, dir.path());
  answer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "FF01\n");
  const std::string server_text = server.Name().substr(10);
  EXPECT_NE(r.err.find("print: PortLabel1=" + server.Name() + " \u00b7 19200 8N1\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("status: 2 bytes read\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("status: the connection to " + server_text + " was closed by the server\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("print: PortLabel1=no port open\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace brunsvoll::testing
