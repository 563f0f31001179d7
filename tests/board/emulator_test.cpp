// brunsvoll-board as a program: its port, its link, echo mode and its help.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "board_process.h"
#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;

using Emulator = BoardProcess;

// With no options given, the board uses its default link name, COM7. The link has to lead to the
// same pseudo-terminal that the board names as its port, and it has to be gone once the board has
// ended.
TEST(Emulator, LinksItsPortAsCom7AndRemovesTheLinkOnExit) {
  TempDir dir;
  Emulator board(dir, {});
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  const std::string port = board.Port();
  // A backward search from position 0 can match only at the start, so this asks whether the port
  // begins with the prefix.
  ASSERT_EQ(port.rfind("/dev/pts/", 0), 0u) << port;
  // readlink adds no terminating null. The buffer is zeroed and one byte longer than what readlink
  // may fill, so the string always ends.
  char target[256] = {};
  ASSERT_GT(readlink((dir / "COM7").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), port);
  EXPECT_NE(ReadFile(dir / "out").find("link " + dir / "COM7"), std::string::npos);
  // 19200 baud 8N1 raw, as the board's line.
  const int fd = OpenBoardLine(dir / "COM7");
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B19200);
  close(fd);
  EXPECT_EQ(board.Stop(), 0);
  EXPECT_FALSE(Exists(dir / "COM7"));
}

// The file exists before the board starts, so the default link name is already taken. The board
// has to give up with status 1 and leave the contents as they were.
TEST(Emulator, NeverReplacesAFileThatIsNotALink) {
  TempDir dir;
  dir.Write("COM7", "my notes");
  Emulator board(dir, {});
  EXPECT_EQ(board.Stop(), 1);
  EXPECT_EQ(ReadFile(dir / "COM7"), "my notes");
  EXPECT_NE(ReadFile(dir / "err").find("is not a link"), std::string::npos);
}

TEST(Emulator, EchoesInEchoModeAndIdlesWhenThePortIsClosedAndReopened) {
  TempDir dir;
  Emulator board(dir, {"--link", "BOARD", "--echo", "--fast"});
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  int fd = OpenBoardLine(dir / "BOARD");
  ASSERT_GE(fd, 0);
  // The explicit length sends the zero byte as well. 0x33 is also the first byte of the frames
  // sent further down, and in echo mode it has to come back as plain data.
  ASSERT_EQ(write(fd, "ping\x33\x00", 6), 6);
  EXPECT_EQ(ReadFor(fd, 6, 2s), std::string("ping\x33\x00", 6));
  close(fd);
  // With the workbench's end closed the emulator waits, it does not spin.
  const long before = board.CpuTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // At 100 ticks a second, a loop that never sleeps would use about 50 ticks in this half second.
  // The bound of 10 leaves room for occasional wake-ups.
  EXPECT_LE(board.CpuTicks() - before, 10) << "busy while the port was closed";
  // Opening the same link again shows that closing the line ended neither the board nor its port.
  fd = OpenBoardLine(dir / "BOARD");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "again", 5), 5);
  EXPECT_EQ(ReadFor(fd, 5, 2s), "again");
  close(fd);
}

TEST(Emulator, HelpNamesEveryOption) {
  TempDir dir;
  const auto r = RunProcess({BRUNSVOLL_BOARD, "--help"}, "", dir.path());
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--link NAME", "--no-link", "--fast", "--echo", "--help"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  // A refused command line ends with status 2, which sets it apart from the status 1 of a link
  // name that is taken.
  EXPECT_EQ(RunProcess({BRUNSVOLL_BOARD, "--bogus"}, "", dir.path()).status, 2);
}

// An option whose value is missing says what it needs, not that it is unknown.
TEST(Emulator, AnOptionWithoutItsValueSaysWhatItNeeds) {
  TempDir dir;
  const struct {
    const char* option;
    const char* says;
  } cases[] = {
      {"--link", "--link needs a name for the board's link"},
      {"--flip-bit", "--flip-bit needs BIN:PART:BIT (0..127, re or im, 0..31)"},
      {"--nudge", "--nudge needs BIN:PART:UNITS (0..127, re or im, -131072..131071 but not 0)"},
      {"--fault", "--fault needs the name of a fault (--help lists them)"},
      {"--baud", "--baud needs a rate from 50 to 4000000"},
  };
  for (const auto& c : cases) {
    // The option stands last, so no argument is left that could be read as its value.
    const auto r = RunProcess({BRUNSVOLL_BOARD, "--fast", c.option}, "", dir.path());
    EXPECT_EQ(r.status, 2) << c.option;
    // Only the first line is compared, so more text may follow it. Without a line break find
    // returns npos, and substr then takes the whole text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("brunsvoll-board: ") + c.says)
        << c.option;
    EXPECT_EQ(r.out, "") << c.option;
  }
  // No case passes --no-link, so a board that made its link before it had checked the whole
  // command line would leave an entry here.
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{}) << "no link made";
}

TEST(Emulator, VersionNamesTheProgramAndItsVersion) {
  TempDir dir;
  const auto r = RunProcess({BRUNSVOLL_BOARD, "--version"}, "", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("brunsvoll-board ") + BRUNSVOLL_VERSION + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_NE(RunProcess({BRUNSVOLL_BOARD, "--help"}, "", dir.path()).out.find("--version"),
            std::string::npos);
}

TEST(Emulator, FlipBitTakesABinAPartAndABit) {
  TempDir dir;
  const auto help = RunProcess({BRUNSVOLL_BOARD, "--help"}, "", dir.path());
  EXPECT_NE(help.out.find("--flip-bit BIN:PART:BIT"), std::string::npos);
  for (const char* bad : {"128:re:0", "5:re:32", "5:xx:3", "5:re", "5", "-1:re:0", "a:re:0",
                          "5:re:", ":re:3", "5:re:3:"}) {
    const auto r = RunProcess({BRUNSVOLL_BOARD, "--no-link", "--flip-bit", bad}, "", dir.path());
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--flip-bit needs BIN:PART:BIT"), std::string::npos) << bad;
  }
  EXPECT_EQ(RunProcess({BRUNSVOLL_BOARD, "--flip-bit"}, "", dir.path()).status, 2)
      << "the value is missing";

  // A frame of zeros is answered with zeros, but for bit 17 of bin 2's
  // imaginary word: byte 8 * 2 + 4 + 1 of the answer.
  Emulator board(dir, {"--no-link", "--fast", "--flip-bit", "2:im:17"});
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  const int fd = OpenBoardLine(board.Port());
  ASSERT_GE(fd, 0);
  // The length 9 keeps the zero bytes, at the first of which a plain C string would end. The last
  // header byte, 0x80, is the count of 128 words, so 512 bytes follow and the frame has 521.
  std::string frame("\x33\x00\x00\x80\x00\x00\x00\x00\x80", 9);
  frame.append(512, '\0');
  ASSERT_EQ(write(fd, frame.data(), frame.size()), 521);
  std::string want(1024, '\0');
  // Byte 21 holds bits 23 to 16 of the big-endian word, so bit 17 is the second lowest bit of that
  // byte, 0x02.
  want[8 * 2 + 4 + 1] = '\x02';
  EXPECT_EQ(ReadFor(fd, 1024, 3s), want);
  close(fd);
  EXPECT_NE(ReadFile(dir / "err").find("flipped bit 17 of bin 2's imaginary word"),
            std::string::npos);
}

// A repeated --nudge adds to the list instead of replacing the earlier one, so both words have to
// move in the same answer.
TEST(Emulator, NudgeMovesTheWordsOfItsBinsInEveryAnswer) {
  TempDir dir;
  EXPECT_NE(
      RunProcess({BRUNSVOLL_BOARD, "--help"}, "", dir.path()).out.find("--nudge BIN:PART:UNITS"),
      std::string::npos);
  // A frame of zeros is answered with zeros, but for bin 5's real word (1)
  // and bin 40's imaginary word (-1, all 18 bits set).
  Emulator board(dir, {"--no-link", "--fast", "--nudge", "5:re:1", "--nudge", "40:im:-1"});
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  const int fd = OpenBoardLine(board.Port());
  ASSERT_GE(fd, 0);
  std::string frame("\x33\x00\x00\x80\x00\x00\x00\x00\x80", 9);
  frame.append(512, '\0');
  ASSERT_EQ(write(fd, frame.data(), frame.size()), 521);
  std::string want(1024, '\0');
  // Bin 5's real word fills bytes 40 to 43, and the last of them is the lowest.
  want[8 * 5 + 3] = '\x01';
  // The imaginary word starts at byte 324. Its bits above 17 stay zero because no --high-bits is
  // given, and the length 4 is needed because the text begins with a zero byte.
  want.replace(8 * 40 + 4, 4, std::string("\x00\x03\xff\xff", 4));
  EXPECT_EQ(ReadFor(fd, 1024, 3s), want);
  close(fd);
  const std::string err = ReadFile(dir / "err");
  EXPECT_NE(err.find("moving 2 words of every answer"), std::string::npos) << err;
  EXPECT_NE(err.find("moved bin 5's real word 1 unit up"), std::string::npos) << err;
  EXPECT_NE(err.find("moved bin 40's imaginary word 1 unit down"), std::string::npos) << err;
}

}  // namespace
}  // namespace brunsvoll::testing
