// The line settings of "Port settings" on the port layer: their terminal
// flags, "Connect" with them, the settings applied to an open port with the
// read-back check, and the reasons a port does not open.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "board.h"
#include "failing_ports.h"
#include "serial/connect.h"
#include "serial/kernel_line.h"
#include "serial/port.h"
#include "tempdir.h"

namespace brunsvoll {
namespace {

using namespace std::chrono_literals;
using testing::Board;
using testing::FailingPorts;
using testing::TempDir;

// A port's settings as they stand before any mode is applied: every flag the
// line mode touches set the other way.
termios Scrambled() {
  // Starting from zeroed fields makes two calls give equal structures, which the memcmp
  // comparisons below rely on.
  termios t{};
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  // CS6 is a size no case asks for, so a size left unset shows up. HUPCL is here as a flag that
  // the line mode has to leave alone.
  t.c_cflag = CS6 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
  t.c_iflag = IXON | IXOFF | IXANY | ICRNL | INPCK | IGNBRK;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN | ECHOE;
  t.c_cc[VMIN] = 5;
  return t;
}

std::uint32_t LineRate(int fd) {
  KernelLine k;
  // The rate comes from the kernel as a plain number, so it also works for rates without a B code.
  // A failed read gives 0, which matches none of the rates tested.
  return ReadKernelLine(fd, k) ? k.ospeed : 0;
}

TEST(LineMode, TheStartValuesGiveExactlyTheFixedMode) {
  termios fixed = Scrambled(), chosen = Scrambled();
  // The overload without settings is the reference: the start values of LineSettings must lead to
  // the same structure.
  ASSERT_TRUE(ApplyLineMode(fixed));
  ASSERT_TRUE(ApplyLineMode(chosen, LineSettings{}));
  EXPECT_EQ(cfgetospeed(&chosen), B19200);
  EXPECT_EQ(cfgetispeed(&chosen), B19200);
  // The mask names every flag of interest, so the comparison also proves that PARENB, CSTOPB and
  // CRTSCTS, all set by Scrambled, were cleared.
  EXPECT_EQ(chosen.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | CREAD | CLOCAL),
            tcflag_t(CS8 | CREAD | CLOCAL));
  EXPECT_EQ(chosen.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INPCK), 0u);
  // What the mode never named stays, PARODD without parity included.
  EXPECT_EQ(chosen.c_cflag & (HUPCL | PARODD), tcflag_t(HUPCL | PARODD));
  EXPECT_EQ(chosen.c_iflag & IGNBRK, tcflag_t(IGNBRK));
  EXPECT_EQ(chosen.c_cc[VMIN], 5);
  // Both copies began alike, so any field that the two overloads treat differently shows here,
  // even one not checked above.
  EXPECT_EQ(std::memcmp(&fixed, &chosen, sizeof fixed), 0) << "byte for byte the same";
}

// Each case changes one setting from the start values. PARODD appears in the rows without parity
// because Scrambled sets it and the mode leaves it alone while parity is off. Only the even parity
// row must clear it.
TEST(LineMode, EachSettingSetsItsFlagsAndNoOther) {
  const struct {
    const char* name;
    LineSettings line;
    tcflag_t cflag;  // of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS
    tcflag_t iflag;  // of IXON | IXOFF | IXANY
  } cases[] = {
      {"seven data bits", {19200, 7, Parity::kNone, 1, FlowControl::kNone}, CS7 | PARODD, 0},
      {"five data bits", {19200, 5, Parity::kNone, 1, FlowControl::kNone}, CS5 | PARODD, 0},
      {"odd parity", {19200, 8, Parity::kOdd, 1, FlowControl::kNone}, CS8 | PARENB | PARODD, 0},
      {"even parity clears PARODD and mark/space",
       {19200, 8, Parity::kEven, 1, FlowControl::kNone},
       CS8 | PARENB,
       0},
      {"two stop bits", {19200, 8, Parity::kNone, 2, FlowControl::kNone}, CS8 | PARODD | CSTOPB, 0},
      {"RTS/CTS", {19200, 8, Parity::kNone, 1, FlowControl::kRtsCts}, CS8 | PARODD | CRTSCTS, 0},
      {"XON/XOFF", {19200, 8, Parity::kNone, 1, FlowControl::kXonXoff}, CS8 | PARODD, IXON | IXOFF},
  };
  for (const auto& c : cases) {
    termios t = Scrambled();
    // Scrambled does not set CMSPAR, so it is added here to see whether choosing a parity clears
    // it.
    t.c_cflag |= CMSPAR;
    ASSERT_TRUE(ApplyLineMode(t, c.line)) << c.name;
    // CMSPAR survives only without parity. For seven data bits the expected flags are CS7 | PARODD
    // | CMSPAR, for even parity just CS8 | PARENB.
    const tcflag_t mark = c.line.parity == Parity::kNone ? CMSPAR : 0;
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS), c.cflag | mark)
        << c.name;
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), c.iflag) << c.name;
    EXPECT_EQ(t.c_iflag & INPCK, 0u) << c.name << ": received bytes are not checked";
    // Reading the flags back must give the settings asked for, so leftover PARODD and CMSPAR must
    // not be taken for a parity while PARENB is off.
    EXPECT_EQ(LineSettingsOf(t), c.line) << c.name;
  }
}

TEST(LineMode, RatesGoByTheirCodeOrAsANumber) {
  const struct {
    const char* name;
    std::uint32_t baud;
    speed_t code;  // 0: none, carried as a number
  } cases[] = {
      {"a listed rate", 115200, B115200},
      {"the lowest listed", 1200, B1200},
      {"the highest listed", 921600, B921600},
      {"a kernel rate of no list", 500000, B500000},
      {"the lowest there is", 50, B50},
      {"a rate with no code", 74880, 0},
      {"another", 250000, 0},
  };
  for (const auto& c : cases) {
    termios t = Scrambled();
    ASSERT_TRUE(ApplyLineMode(t, {c.baud, 8, Parity::kNone, 1, FlowControl::kNone})) << c.name;
    // A rate without a code, such as 74880, has no B constant to compare with, so only BaudOf
    // below checks it.
    if (c.code != 0) {
      EXPECT_EQ(cfgetospeed(&t), c.code) << c.name;
      EXPECT_EQ(cfgetispeed(&t), c.code) << c.name;
    }
    EXPECT_EQ(BaudOf(t), c.baud) << c.name;
  }
  // Each of these is out of range in one field only, so every refusal is due to that field. 49
  // lies just below the accepted 50.
  const struct {
    const char* name;
    LineSettings line;
  } refused[] = {
      {"a rate below the span", {49, 8, Parity::kNone, 1, FlowControl::kNone}},
      {"a rate above it", {4000001, 8, Parity::kNone, 1, FlowControl::kNone}},
      {"four data bits", {19200, 4, Parity::kNone, 1, FlowControl::kNone}},
      {"three stop bits", {19200, 8, Parity::kNone, 3, FlowControl::kNone}},
  };
  for (const auto& r : refused) {
    termios t = Scrambled();
    EXPECT_FALSE(ApplyLineMode(t, r.line)) << r.name;
    // A refusal must come before the first change to the structure. A caller can then go on using
    // its termios without restoring it.
    const termios scrambled = Scrambled();
    EXPECT_EQ(std::memcmp(&t, &scrambled, sizeof t), 0) << r.name << ": unchanged";
  }
}

TEST(ConnectWithSettings, CarriesThemOnTheLine) {
  const struct {
    const char* name;
    LineSettings line;
  } cases[] = {
      {"115200 baud", {115200, 8, Parity::kNone, 1, FlowControl::kNone}},
      {"two stop bits and RTS/CTS", {9600, 8, Parity::kNone, 2, FlowControl::kRtsCts}},
      {"XON/XOFF", {4800, 8, Parity::kNone, 1, FlowControl::kXonXoff}},
      {"a rate with no code", {74880, 8, Parity::kNone, 1, FlowControl::kNone}},
  };
  for (const auto& c : cases) {
    // A new pseudo-terminal for each case, so no setting carried over from the previous case can
    // make a check pass.
    Board board;
    int handle = -1;
    termios dcb{};
    const ConnectResult r = Connect(PosixPorts(), board.name(), c.line, handle, dcb);
    ASSERT_EQ(r.failed, std::nullopt) << c.name;
    // After a success there is no failure to explain, so the detail is empty.
    EXPECT_EQ(ConnectFailureDetail(r, board.name(), handle), "") << c.name;
    termios line{};
    // The settings are read through the board's own descriptor, which shows what the terminal
    // carries and not just what the program stored in dcb.
    ASSERT_EQ(tcgetattr(board.line(), &line), 0);
    EXPECT_EQ(LineRate(board.line()), c.line.baud) << c.name << ": the rate on the line";
    EXPECT_EQ(line.c_cflag & (CSTOPB | CRTSCTS), dcb.c_cflag & (CSTOPB | CRTSCTS)) << c.name;
    // For a rate without a code, the structure from tcgetattr need not hold the number itself. The
    // kernel's number is put into both speed fields before LineSettingsOf decodes them.
    line.c_ispeed = line.c_ospeed = LineRate(board.line());
    EXPECT_EQ(LineSettingsOf(line), c.line) << c.name;
    EXPECT_EQ(LineSettingsOf(dcb), c.line) << c.name << ": com_dcb";
    PosixPorts().Close(handle);
  }
}

TEST(ConnectWithSettings, SettingsThePortDoesNotTakeFailTheSettingsStep) {
  // A pseudo-terminal always carries 8 data bits without parity: the
  // read-back check catches it, and the port is let go.
  Board board;
  // One case fails on the data bits and the other on parity. Both use the same board, so the
  // second attempt can reach the settings step only if the first one gave the port back.
  for (const LineSettings& line : {LineSettings{19200, 7, Parity::kNone, 1, FlowControl::kNone},
                                   LineSettings{19200, 8, Parity::kEven, 1, FlowControl::kNone}}) {
    int handle = -1;
    termios dcb{};
    const ConnectResult r = Connect(PosixPorts(), board.name(), line, handle, dcb);
    EXPECT_EQ(r.failed, ConnectStep::kSetSettings) << DescribeLineSettings(line);
    EXPECT_EQ(ConnectFailureDetail(r, board.name(), handle), "") << "only a failed open says why";
    EXPECT_EQ(handle, -1);
  }
  int handle = -1;
  termios dcb{};
  // The start values are ones a pseudo-terminal can carry, so this connection succeeds provided
  // that neither failure above left the port held.
  EXPECT_EQ(Connect(PosixPorts(), board.name(), LineSettings{}, handle, dcb).failed, std::nullopt);
  PosixPorts().Close(handle);
}

TEST(ConnectWithSettings, AFailedOpenSaysWhy) {
  TempDir dir;
  // Three ports: one free, one locked by a descriptor outside the port layer, and one that this
  // program is connected to throughout the loop.
  Board board, held_elsewhere, held_here;
  const int other = open(held_elsewhere.name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  // A flock lock belongs to the open file description, so it conflicts with the layer's own open
  // even though both are in one process.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  int handle = -1;
  termios dcb{};
  ASSERT_EQ(Connect(PosixPorts(), held_here.name(), LineSettings{}, handle, dcb).failed,
            std::nullopt);
  // Kept to check after each failed attempt that handle still names the first connection.
  const int open_port = handle;

  // A device node that only its group may open, as serial ports are
  // (crw-rw---- root dialout): a file of that mode and group stands for one.
  const std::string device = dir.Write("ttyUSB0", "");
  const group* dialout = getgrnam("dialout");
  // Without a group of that name the number 20 is used, and the expected text below follows
  // whichever group was chosen.
  const gid_t gid = dialout ? dialout->gr_gid : 20;
  // Giving a file to user 0 needs the privilege to change owners, so an ordinary user's run stops
  // here.
  ASSERT_EQ(chown(device.c_str(), 0, gid), 0);
  ASSERT_EQ(chmod(device.c_str(), 0660), 0);
  const group* owner = getgrgid(gid);
  // A group without an entry in the group database is named by its number.
  const std::string group_name = owner ? owner->gr_name : std::to_string(gid);
  const std::string group_hint = "Permission denied: " + device + " belongs to the group " +
                                 group_name +
                                 ", and only its members may open it (add your user to it, for "
                                 "example with \"sudo adduser $USER " +
                                 group_name + "\", then log in again)";
  const std::string owner_only = dir.Write("ttyS0", "");
  // With mode 0600 the group has no access either, so joining it would not help and the expected
  // detail carries no advice.
  ASSERT_EQ(chmod(owner_only.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string port;
    // Empty means that the real open decides. A value makes FailingPorts refuse, which also
    // produces EACCES for a user whom the file's mode would not stop. The value 0 stands for a
    // refusal without a reason, and its detail is empty.
    std::optional<int> refused_with;  // the layer refuses with this errno; else the real open
    std::string detail;
  } cases[] = {
      {"a missing port", "COM7", std::nullopt, "No such file or directory"},
      {"a folder", dir.path(), std::nullopt, "Is a directory"},
      {"a port another program holds", held_elsewhere.name(), std::nullopt,
       "Device or resource busy: another program holds the port"},
      {"a port the user may not open", device, EACCES, group_hint},
      {"a port only its owner may open", owner_only, EACCES, "Permission denied"},
      {"a port in the driver's exclusive mode", board.name(), EBUSY,
       "Device or resource busy: another program holds the port"},
      {"a missing name refused", dir / "missing", EACCES, "Permission denied"},
      {"no reason given", board.name(), 0, ""},
  };
  for (const auto& c : cases) {
    FailingPorts ports;
    // Tests whether a value is present, not whether it is nonzero, so the case with errno 0 is
    // refused as well.
    if (c.refused_with) {
      ports.fail = ConnectStep::kOpen;
      ports.fail_errno = *c.refused_with;
    }
    const ConnectResult r = Connect(ports, c.port, LineSettings{}, handle, dcb);
    EXPECT_EQ(r.failed, ConnectStep::kOpen) << c.name;
    EXPECT_EQ(ConnectFailureDetail(r, c.port, handle), c.detail) << c.name;
    // The new port is tried before the old one is given up, so a failed open must not touch the
    // existing connection.
    EXPECT_EQ(handle, open_port) << c.name << ": the open port stays";
  }
  close(other);
  PosixPorts().Close(handle);
}

TEST(ApplyToOpenPort, TheSettingsTakeEffectAtOnce) {
  Board board;
  int handle = -1;
  termios dcb{};
  ASSERT_EQ(Connect(PosixPorts(), board.name(), LineSettings{}, handle, dcb).failed, std::nullopt);
  // The settings are applied one after the other to the same open port. The second must take back
  // the two stop bits of the first, and the start values at the end must take back RTS/CTS and the
  // odd rate.
  for (const LineSettings& line :
       {LineSettings{115200, 8, Parity::kNone, 2, FlowControl::kNone},
        LineSettings{74880, 8, Parity::kNone, 1, FlowControl::kRtsCts}, LineSettings{}}) {
    const ApplyResult r = ApplyLineSettings(PosixPorts(), handle, line, dcb);
    EXPECT_EQ(r.error, 0) << DescribeLineSettings(line) << ": " << ApplyFailureDetail(r, line);
    // The rate is compared as the kernel's number because 74880 has no code that cfgetospeed could
    // return.
    EXPECT_EQ(LineRate(board.line()), line.baud);
    EXPECT_EQ(LineSettingsOf(dcb), line);
    termios now{};
    ASSERT_TRUE(PosixPorts().GetSettings(board.line(), now));
    EXPECT_EQ(LineSettingsOf(now), line);
  }
  // Bytes still pass both ways, unchanged.
  const std::string bytes = "\x11\x13\x00\xFF";
  board.Send(bytes);
  std::array<std::uint8_t, 16> got{};
  const Result<std::size_t> read = PosixPorts().Read(handle, got, 200ms);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), read.value), bytes);
  PosixPorts().Close(handle);
}

TEST(ApplyToOpenPort, ARefusedSettingLeavesThePortAsItWas) {
  Board board;
  int handle = -1;
  termios dcb{};
  const LineSettings start{57600, 8, Parity::kNone, 1, FlowControl::kNone};
  ASSERT_EQ(Connect(PosixPorts(), board.name(), start, handle, dcb).failed, std::nullopt);
  // A copy taken before the attempt, against which both dcb and the line are compared afterwards.
  const termios connected = dcb;
  // A pseudo-terminal takes the rate and the two stop bits but not the 7 data bits or the parity,
  // so this request is carried out only in part.
  const LineSettings refused{115200, 7, Parity::kEven, 2, FlowControl::kNone};
  const ApplyResult r = ApplyLineSettings(PosixPorts(), handle, refused, dcb);
  EXPECT_NE(r.error, 0);
  // The detail names three states: what was asked for, what the port read back after taking part
  // of it, and what it was returned to. The middle one shows 115200 baud and 2 stop bits beside
  // the unchanged 8 data bits without parity.
  EXPECT_EQ(ApplyFailureDetail(r, refused),
            "The port did not take 115200 baud, 7 data bits, even parity, 2 stop bits, no flow "
            "control (it read back 115200 baud, 8 data bits, no parity, 2 stop bits, no flow "
            "control). It keeps 57600 baud, 8 data bits, no parity, 1 stop bit, no flow control.");
  EXPECT_EQ(std::memcmp(&dcb, &connected, sizeof dcb), 0) << "com_dcb unchanged";
  termios now{};
  ASSERT_EQ(tcgetattr(board.line(), &now), 0);
  EXPECT_EQ(LineSettingsOf(now), start) << "the part the port took is undone";
  // Compares the line with the settings from before the attempt in terms of the line mode, in
  // addition to the decoded settings.
  EXPECT_TRUE(LineModeMatches(now, connected));

  // A port that is gone refuses too, saying why.
  PosixPorts().Close(handle);
  // The closed descriptor's number is used again on purpose. Reading the settings is the first
  // thing to fail, so the detail speaks of that and not of a setting refused.
  const ApplyResult gone = ApplyLineSettings(PosixPorts(), handle, LineSettings{}, dcb);
  EXPECT_NE(gone.error, 0);
  EXPECT_EQ(ApplyFailureDetail(gone, LineSettings{}),
            "The port's settings cannot be read: Bad file descriptor");
}

}  // namespace
}  // namespace brunsvoll
