/*
 * Runs the port name search on a temporary folder whose links lead to real pseudo-terminals, then
 * passes such a result to CompletionNames, which joins it with further device paths and drops
 * repeats.
 */
#include "core/portnames.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tempdir.h"

namespace brunsvoll {
namespace {

using testing::TempDir;

TEST(PortNames, LinksToTerminalDevicesAndPortsById) {
  TempDir dir;
  int master = -1, slave = -1;
  char pts[256];
  ASSERT_EQ(openpty(&master, &slave, pts, nullptr, nullptr), 0);
  ASSERT_EQ(symlink(pts, (dir / "COM7").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (dir / "null").c_str()), 0);  // any character device counts
  dir.Write("plain", "x");
  ASSERT_EQ(symlink((dir / "plain").c_str(), (dir / "to-file").c_str()), 0);
  ASSERT_EQ(symlink("/nowhere", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "by-id").c_str(), 0700), 0);
  // A plain file is enough here: entries of the by-id folder are listed without having to be
  // devices.
  dir.Write("by-id/usb-FTDI_adapter-if00-port0", "");

  const auto names = PortNameCandidates(dir.path(), dir / "by-id");
  EXPECT_EQ(names,
            (std::vector<std::string>{dir / "by-id/usb-FTDI_adapter-if00-port0", "COM7", "null"}));
  EXPECT_TRUE(PortNameCandidates(dir / "missing", dir / "missing").empty());
  // The pair stays open until now because the /dev/pts node goes away once its master is closed.
  close(slave);
  close(master);
}

TEST(PortNames, ByIdNamesComeFirstAndStandForTheDeviceTheyLeadTo) {
  TempDir dir;
  int masters[2], slaves[2];
  char a[256], b[256];
  ASSERT_EQ(openpty(&masters[0], &slaves[0], a, nullptr, nullptr), 0);
  ASSERT_EQ(openpty(&masters[1], &slaves[1], b, nullptr, nullptr), 0);
  ASSERT_EQ(mkdir((dir / "by-id").c_str(), 0700), 0);
  const std::string by_id = dir / "by-id/usb-FTDI_adapter_A1-if00-port0";
  ASSERT_EQ(symlink(a, by_id.c_str()), 0);
  // Of {b, a, b}, a is dropped because the by-id link resolves to it, and the second b as a
  // repeat.
  const auto names = CompletionNames(PortNameCandidates(dir.path(), dir / "by-id"), {b, a, b});
  EXPECT_EQ(names, (std::vector<std::string>{by_id, b}))
      << "the device a by-id name leads to is offered by that name only";
  for (int i : {0, 1}) {
    close(slaves[i]);
    close(masters[i]);
  }
}

}  // namespace
}  // namespace brunsvoll
