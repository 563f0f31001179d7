// The POSIX port layer on pseudo-terminals: the test holds the board's end,
// the layer opens the other end by its name.
#include "serial/port.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <optional>
#include <thread>
#include <vector>

#include "board.h"
#include "core/sizes.h"
#include "serial/connect.h"
#include "tempdir.h"

namespace brunsvoll {
namespace {

using namespace std::chrono_literals;
using testing::Board;
using testing::ReadFile;
using testing::Stream;
using testing::TempDir;

std::span<const std::uint8_t> SpanOf(const std::string& s) {
  // A view, not a copy: the string must outlive the span and stay unchanged while it is used.
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

int OpenDescriptors() {
  // The count includes the entries "." and ".." and the descriptor that opendir itself uses. These
  // are the same in each call, so only the difference between two counts has a meaning.
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

bool Exclusive(int fd) {
  int on = -1;
  // Starting from -1 and testing for 1 means that a failed ioctl counts as not exclusive.
  return ioctl(fd, TIOCGEXCL, &on) == 0 && on == 1;
}

double ThreadCpuSeconds() {
  rusage u{};
  // Adds user and system time of the calling thread only, so time spent asleep in poll and the
  // work of other threads do not count.
  getrusage(RUSAGE_THREAD, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A connected port on a board whose line starts out far from the line mode.
class OpenPort : public ::testing::Test {
 protected:
  // Sets nearly every flag against the line mode before connecting, so a flag that Connect forgets
  // to change is visible afterwards. The settings go in through the board's descriptor, and the
  // connection is made last because it has to find them already there.
  void SetUp() override {
    termios t{};
    ASSERT_EQ(tcgetattr(board.line(), &t), 0);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    t.c_cflag |= CSTOPB | CRTSCTS;
    // The line mode needs CLOCAL and CREAD on, so here they start off.
    t.c_cflag &= ~(CLOCAL | CREAD);
    t.c_iflag |=
        IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK | IGNBRK;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN | ECHOE;
    // Unusual values for two control characters, which the connection must carry over unchanged.
    t.c_cc[VMIN] = 5;
    t.c_cc[VINTR] = 7;
    ASSERT_EQ(tcsetattr(board.line(), TCSANOW, &t), 0);
    before = t;
    ASSERT_EQ(Connect(PosixPorts(), board.name(), fd, dcb), std::nullopt);
  }
  void TearDown() override {
    // A test that closes the port itself sets fd to -1, which keeps the descriptor from being
    // closed twice.
    if (fd >= 0) PosixPorts().Close(fd);
  }

  Result<std::size_t> Read(std::span<std::uint8_t> into) {
    return PosixPorts().Read(fd, into, 200ms);
  }
  std::size_t Write(const std::string& bytes) {
    return PosixPorts().Write(fd, SpanOf(bytes), 200ms).value;
  }

  Board board;
  termios before{};
  int fd = -1;
  termios dcb{};
};

TEST_F(OpenPort, CarriesTheLineModeAndKeepsEveryOtherSetting) {
  termios now{};
  ASSERT_EQ(tcgetattr(board.line(), &now), 0);
  EXPECT_EQ(cfgetispeed(&now), B19200);
  EXPECT_EQ(cfgetospeed(&now), B19200);
  EXPECT_EQ(now.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(now.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(now.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
  // All of these were switched on in SetUp, so a result of 0 shows that the connection cleared
  // each one.
  EXPECT_EQ(now.c_iflag &
                (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK),
            0u);
  EXPECT_EQ(now.c_oflag & OPOST, 0u);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  // What the mode does not name stays as the port reported it.
  EXPECT_EQ(now.c_iflag & IGNBRK, tcflag_t(IGNBRK));
  EXPECT_EQ(now.c_oflag & ONLCR, tcflag_t(ONLCR));
  EXPECT_EQ(now.c_lflag & ECHOE, tcflag_t(ECHOE));
  EXPECT_EQ(now.c_cc[VMIN], 5);
  EXPECT_EQ(now.c_cc[VINTR], 7);
  // com_dcb holds the settings written.
  EXPECT_TRUE(LineModeMatches(now, dcb));
  EXPECT_EQ(dcb.c_cc[VMIN], 5);
}

TEST_F(OpenPort, PassesEveryByteValueUnchangedBothWays) {
  std::string all;
  // The counter is an int because an 8-bit one would never reach 256 and the loop would not end.
  for (int v = 0; v < 256; ++v) all += static_cast<char>(v);
  all += "\r\n\n\r\x11\x13\x03\xFF\xFF";  // line ends, XON/XOFF, ^C, doubled 0xFF
  board.Send(all);
  std::array<std::uint8_t, kRxBufSize> got{};
  const Result<std::size_t> r = Read(got);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), r.value), all);
  // An echo would come back to the board as output of the port, so the board listens for a moment
  // after the bytes were read.
  EXPECT_EQ(board.TakeAll(100ms), "") << "no echo";

  EXPECT_EQ(Write(all), all.size());
  EXPECT_EQ(board.Take(all.size(), 2s), all);
}

TEST_F(OpenPort, IsHeldExclusivelyUntilClosed) {
  EXPECT_EQ(PosixPorts().Open(board.name()).value, -1)
      << "a second opener fails, in this program too";
  EXPECT_TRUE(Exclusive(board.line())) << "the terminal's exclusive mode is on";
  PosixPorts().Close(fd);
  // Reset at once, so that TearDown does not close a stale number if a check below stops the test.
  fd = -1;
  EXPECT_FALSE(Exclusive(board.line()));
  fd = PosixPorts().Open(board.name()).value;
  EXPECT_GE(fd, 0) << "free again once closed";
}

TEST_F(OpenPort, ReadsUpTo4096BytesAndReturnsWithWhatHasArrived) {
  // 5000 bytes exceed one 4096-byte buffer by 904, so the second read has to return with a buffer
  // only partly filled.
  const std::string sent = Stream(5000);
  board.Send(sent);
  std::array<std::uint8_t, kRxBufSize> got{};
  Result<std::size_t> r = Read(got);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value, 4096u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), 4096), sent.substr(0, 4096));
  r = Read(got);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value, 904u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), 904), sent.substr(4096));
  // The queue is empty now: the read waits out its 200 ms and returns 0 bytes without an error,
  // which callers must tell apart from a failure.
  r = Read(got);
  EXPECT_TRUE(r.ok()) << "nothing within the time-out is no failure";
  EXPECT_EQ(r.value, 0u);
}

TEST_F(OpenPort, ReportsAHangUpAsAFailedReadWithoutSpinning) {
  board.Unplug();
  std::array<std::uint8_t, kRxBufSize> got{};
  // The failure has to repeat: a later read must not report a mere time-out, which would make the
  // lost port look idle.
  for (int i = 0; i < 3; ++i) {
    const double cpu = ThreadCpuSeconds();
    const Result<std::size_t> r = Read(got);
    EXPECT_FALSE(r.ok()) << "read " << i;
    // A loop that polled and read until the deadline would burn the whole
    // 200 ms; the end is seen at the first poll.
    EXPECT_LT(ThreadCpuSeconds() - cpu, 0.05) << "read " << i;
  }
  EXPECT_EQ(Write("abc"), 0u) << "nothing went";
}

TEST_F(OpenPort, WritesWhatTheKernelTakesAndNothingLeavesLater) {
  // The board stops reading: fill the queue towards it from the test's own
  // descriptor, then let it take a few bytes.
  ASSERT_EQ(fcntl(board.line(), F_SETFL, fcntl(board.line(), F_GETFL) | O_NONBLOCK), 0);
  const std::string fill(4096, 'f');
  std::size_t filled = 0;
  for (;;) {
    const ssize_t n = write(board.line(), fill.data(), fill.size());
    // A full queue makes write return -1, which ends the loop. Until then filled counts what was
    // accepted, even from a partial write.
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ASSERT_GT(filled, 0u);
  // Taking a few bytes makes a little room, so the layer can meet a queue that accepts part of the
  // image but not all of it.
  std::string arrived = board.Take(100, 1s);
  ASSERT_EQ(arrived.size(), 100u);

  const std::string image = Stream(8192);
  // The count returned must be exact, since the checks below use it to split what arrived into
  // filler and image.
  const std::size_t sent = Write(image);
  EXPECT_LT(sent, image.size()) << "the queue took only part of the image";

  arrived += board.TakeAll(300ms);
  // The 100 bytes taken earlier are part of arrived, so the total is everything filled plus
  // everything the layer reported as sent.
  EXPECT_EQ(arrived.size(), filled + sent);
  EXPECT_EQ(arrived.substr(0, filled), std::string(filled, 'f'));
  EXPECT_EQ(arrived.substr(filled), image.substr(0, sent));
  // Had the layer left bytes queued after its time-out, the room made by reading would let them
  // through now.
  EXPECT_EQ(board.TakeAll(500ms), "") << "no uncounted byte follows";
  EXPECT_EQ(Write(""), 0u);
}

TEST_F(OpenPort, SettingsThePortDoesNotTakeFailTheirReadBack) {
  // A pseudo-terminal always carries 8 data bits without parity; tcsetattr
  // still succeeds when asked for parity.
  termios parity = dcb;
  parity.c_cflag |= PARENB;
  // tcsetattr reports success if any of the changes could be made, so only reading the settings
  // back reveals the missing parity.
  EXPECT_FALSE(PosixPorts().SetSettings(fd, parity));
  // The same descriptor accepts the old settings again, so the failed attempt has not spoiled the
  // port.
  EXPECT_TRUE(PosixPorts().SetSettings(fd, dcb));
}

TEST(PortNames, ThatNameNoPortFailAtTheirStepWithoutHoldingAnything) {
  TempDir dir;
  Board board;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string upper = board.name();
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The step tells how far each name got. What can be opened but is no terminal fails when its
  // settings are read, and what cannot be opened for reading and writing fails at the open itself.
  const struct {
    const char* name;
    std::string port;
    ConnectStep step;
  } cases[] = {
      {"a plain file is no terminal", dir.Write("file", "not a port"), ConnectStep::kGetSettings},
      {"a FIFO is no terminal", fifo, ConnectStep::kGetSettings},
      {"a device that is no terminal", "/dev/null", ConnectStep::kGetSettings},
      {"a folder", dir.path(), ConnectStep::kOpen},
      {"a missing file", dir / "missing", ConnectStep::kOpen},
      {"an empty name", "", ConnectStep::kOpen},
      {"a Windows port name", "COM7", ConnectStep::kOpen},
      {"a Windows port name in lower case", "com7", ConnectStep::kOpen},
      {"a trailing blank is part of the name", board.name() + " ", ConnectStep::kOpen},
      {"a leading blank is part of the name", " " + board.name(), ConnectStep::kOpen},
      {"names are case-sensitive", upper, ConnectStep::kOpen},
  };
  for (const auto& c : cases) {
    // Taken before the attempt. An equal count afterwards shows that a file which did open, such
    // as the plain file or /dev/null, was closed again.
    const int descriptors = OpenDescriptors();
    int handle = -1;
    termios dcb{};
    EXPECT_EQ(Connect(PosixPorts(), c.port, handle, dcb), c.step)
        << c.name << ": '" << c.port << "'";
    EXPECT_EQ(handle, -1) << c.name;
    EXPECT_EQ(OpenDescriptors(), descriptors) << c.name << ": closed again: '" << c.port << "'";
  }
  // The plain file was opened on the way to its failure, and its content must have survived that.
  EXPECT_EQ(ReadFile(dir / "file"), "not a port");
}

TEST(PortNames, APortAnotherOpenerLocksFailsToOpen) {
  Board board;
  const int other = open(board.name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  // Locks conflict between separate open file descriptions, so this descriptor acts like another
  // program although it belongs to the test.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  int handle = -1;
  termios dcb{};
  EXPECT_EQ(Connect(PosixPorts(), board.name(), handle, dcb), ConnectStep::kOpen);
  // Closing the only descriptor of this opener releases its lock, and the next Connect must then
  // succeed.
  close(other);
  EXPECT_EQ(Connect(PosixPorts(), board.name(), handle, dcb), std::nullopt);
  PosixPorts().Close(handle);
}

// A wait that records what the transfers ask of it and waits as the plain
// wait does; installed for its lifetime.
class RecordingWait final : public PortWait {
 public:
  // InstallPortWait returns the wait that was in place, which the destructor needs to put it back.
  RecordingWait() : replaced(InstallPortWait(this)) {}
  ~RecordingWait() override {
    // Restoring also returns the wait being removed. If that is not this object, the installations
    // were not undone in reverse order.
    if (InstallPortWait(replaced) != this) ADD_FAILURE() << "another wait was installed";
  }
  PortWait* const replaced;
  std::vector<short> asked;
  int Wait(int fd, short events, std::chrono::steady_clock::time_point deadline) override {
    asked.push_back(events);
    // Hands over to the plain wait with the same arguments, so recording does not change the
    // timing or the result of a transfer.
    return PollWait(fd, events, deadline);
  }
};

TEST_F(OpenPort, TransfersWaitThroughTheWaitInstalledOnTheirThread) {
  // Held in an optional so that it can be removed in the middle of the test by reset.
  std::optional<RecordingWait> wait(std::in_place);
  EXPECT_EQ(wait->replaced, nullptr) << "the plain wait is the default";
  const std::string sent = Stream(10);
  board.Send(sent);
  std::array<std::uint8_t, kRxBufSize> got{};
  const auto start = std::chrono::steady_clock::now();
  Result<std::size_t> r = Read(got);
  // Ten bytes do not fill the buffer, so the read goes on waiting for more until its 200 ms are
  // over, although the bytes were there from the start.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << "the read keeps its deadline";
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), r.value), sent);
  ASSERT_FALSE(wait->asked.empty());
  for (const short events : wait->asked) EXPECT_EQ(events, POLLIN);

  wait->asked.clear();
  EXPECT_EQ(Write(sent), sent.size());
  // Ten bytes fit into the empty queue at once, so the write asks exactly one time for room.
  EXPECT_EQ(wait->asked, std::vector<short>{POLLOUT});
  EXPECT_EQ(board.Take(sent.size(), 1s), sent);

  // Another thread's transfers keep the plain wait.
  wait->asked.clear();
  board.Send(sent);
  // The thread is joined before r is looked at, so the two threads do not use it at the same time.
  std::thread([&] { r = Read(got); }).join();
  EXPECT_EQ(r.value, sent.size());
  EXPECT_TRUE(wait->asked.empty());

  // Removing the first wait restores the plain one, and only then is the next installed, so each
  // destructor finds its own wait in place.
  wait.reset();
  RecordingWait later;
  board.Send(sent);
  r = Read(got);
  EXPECT_EQ(r.value, sent.size());
  EXPECT_FALSE(later.asked.empty()) << "the wait installed last is the one used";
}

TEST(NoPort, ReadsFailAndWritesSendNothing) {
  std::array<std::uint8_t, 16> got{};
  // The descriptor -1 stands for no open port. A read reports it as an error, while a write shows
  // it by a count of 0.
  EXPECT_FALSE(PosixPorts().Read(-1, got, 200ms));
  const std::string bytes = "abc";
  EXPECT_EQ(PosixPorts().Write(-1, SpanOf(bytes), 200ms).value, 0u);
}

}  // namespace
}  // namespace brunsvoll
