// The kept settings file on a real file system: every kind of node a test
// can make in its own folder (FIFOs, a device node with the null device's
// numbers, a socket, links, a sparse file) in the file's place, read and
// replaced as the desktop program does at its start and its end.
#include "core/settings_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "tempdir.h"

namespace brunsvoll {
namespace {

using testing::Entries;
using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using State = SettingsFileState;

// What a name is: its type, its node, its size, and a link's target.
struct Node {
  mode_t type = 0;
  dev_t rdev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::string target;
  bool operator==(const Node&) const = default;
};
void PrintTo(const Node& n, std::ostream* out) {
  *out << "type " << std::oct << n.type << std::dec << ", device " << major(n.rdev) << ":"
       << minor(n.rdev) << ", inode " << n.ino << ", " << n.size << " bytes"
       << (n.target.empty() ? "" : ", to " + n.target);
}
Node NodeAt(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {};
  Node n{st.st_mode & S_IFMT, st.st_rdev, st.st_ino, st.st_size, ""};
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  if (length > 0) n.target.assign(target, static_cast<std::size_t>(length));
  return n;
}

TEST(SettingsFile, ItsNameIsInTheUsersConfigurationFolder) {
  EXPECT_EQ(SettingsFilePathFor("/cfg", "/home/me"), "/cfg/brunsvoll/brunsvoll.ini");
  EXPECT_EQ(SettingsFilePathFor(nullptr, "/home/me"), "/home/me/.config/brunsvoll/brunsvoll.ini");
  EXPECT_EQ(SettingsFilePathFor("", "/home/me/"), "/home/me/.config/brunsvoll/brunsvoll.ini");
  EXPECT_EQ(SettingsFilePathFor("relative", "/home/me"), "/home/me/.config/brunsvoll/brunsvoll.ini")
      << "a relative XDG_CONFIG_HOME is no configuration folder";
}

TEST(SettingsFile, ARegularFileOrALinkChainToOneIsReadAndReplacedThrough) {
  TempDir dir;
  // Missing, with its folder: made at the end.
  const std::string fresh = dir / "new/brunsvoll/brunsvoll.ini";
  const SettingsFileReading nothing = ReadSettingsFile(fresh);
  EXPECT_EQ(nothing.state, State::kMissing);
  EXPECT_TRUE(nothing.usable());
  ASSERT_TRUE(ReplaceSettingsFile(fresh, "[Port]\nname=COM9\n"));
  EXPECT_EQ(ReadFile(fresh), "[Port]\nname=COM9\n");

  // A regular file keeps its permissions.
  ASSERT_EQ(chmod(fresh.c_str(), 0640), 0);
  const SettingsFileReading file = ReadSettingsFile(fresh);
  EXPECT_EQ(file.state, State::kRegular);
  EXPECT_EQ(file.bytes, "[Port]\nname=COM9\n");
  ASSERT_TRUE(ReplaceSettingsFile(fresh, "x"));
  EXPECT_EQ(ReadFile(fresh), "x");
  EXPECT_EQ(NodeAt(fresh).type, static_cast<mode_t>(S_IFREG));
  struct stat st {};
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A chain of links, one relative: the links stay, the file they end at is
  // replaced, and nothing is left beside it.
  const std::string ini = dir / "brunsvoll.ini";
  ASSERT_EQ(symlink("dotfiles/middle", ini.c_str()), 0);
  ASSERT_EQ(mkdir((dir / "dotfiles").c_str(), 0700), 0);
  ASSERT_EQ(symlink(fresh.c_str(), (dir / "dotfiles/middle").c_str()), 0);
  const Node link = NodeAt(ini), middle = NodeAt(dir / "dotfiles/middle");
  const SettingsFileReading linked = ReadSettingsFile(ini);
  EXPECT_EQ(linked.state, State::kRegular);
  EXPECT_TRUE(linked.link);
  EXPECT_EQ(linked.bytes, "x");
  ASSERT_TRUE(ReplaceSettingsFile(ini, "through"));
  EXPECT_EQ(ReadFile(fresh), "through");
  EXPECT_EQ(NodeAt(ini), link);
  EXPECT_EQ(NodeAt(dir / "dotfiles/middle"), middle);
  EXPECT_EQ(Entries(dir / "new/brunsvoll"), std::vector<std::string>{"brunsvoll.ini"});
}

// Each kind of node in the file's place (or at the end of a link there): it
// is named, never read, and stays as it was after a replacement was asked.
TEST(SettingsFile, AnythingElseInItsPlaceIsNamedAndLeftAsItIs) {
  struct Case {
    const char* what;
    std::function<bool(const std::string& path)> make;  // false: not possible here
    State state;
  };
  const auto fifo = [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; };
  const auto device = [](const std::string& p) {
    return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;  // the null device's numbers
  };
  const auto folder = [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; };
  const auto socket_node = [](const std::string& p) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (p.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, p.c_str(), p.size() + 1);
    const bool bound = bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return bound;
  };
  const Case cases[] = {
      {"a FIFO", fifo, State::kFifo},
      {"a character device", device, State::kCharacterDevice},
      {"a folder", folder, State::kFolder},
      {"a socket", socket_node, State::kSocket},
  };
  for (const bool through_link : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (through_link ? " through a link" : ""));
      TempDir dir;
      const std::string ini = dir / "brunsvoll.ini";
      const std::string node = through_link ? dir / "node" : ini;
      if (!c.make(node)) {
        ADD_FAILURE() << c.what << " could not be made: " << std::strerror(errno);
        continue;
      }
      if (through_link) {
        ASSERT_EQ(symlink("node", ini.c_str()), 0);
      }
      const Node name_before = NodeAt(ini), node_before = NodeAt(node);
      const SettingsFileReading r = ReadSettingsFile(ini);
      EXPECT_EQ(r.state, c.state);
      EXPECT_EQ(r.link, through_link);
      EXPECT_FALSE(r.usable());
      EXPECT_EQ(r.bytes, "");
      EXPECT_FALSE(ReplaceSettingsFile(ini, "[Port]\nname=COM9\n"));
      EXPECT_EQ(NodeAt(ini), name_before);
      EXPECT_EQ(NodeAt(node), node_before);
      EXPECT_EQ(Entries(dir.path()), through_link
                                         ? (std::vector<std::string>{"brunsvoll.ini", "node"})
                                         : std::vector<std::string>{"brunsvoll.ini"});
    }
  }
}

TEST(SettingsFile, AFileOver1MiBIsNotRead) {
  TempDir dir;
  const std::string ini = dir.Write("brunsvoll.ini", "");
  ASSERT_EQ(truncate(ini.c_str(), 2 << 20), 0);  // 2 MiB of holes
  const SettingsFileReading r = ReadSettingsFile(ini);
  EXPECT_EQ(r.state, State::kTooLarge);
  EXPECT_FALSE(r.usable());
  EXPECT_EQ(r.bytes, "");
  ASSERT_EQ(truncate(ini.c_str(), kMaxSettingsFileBytes), 0);
  EXPECT_EQ(ReadSettingsFile(ini).bytes.size(), kMaxSettingsFileBytes) << "the largest is read";
}

TEST(SettingsFile, ALinkToNothingOrALoopIsNeverWrittenThrough) {
  TempDir dir;
  const std::string ini = dir / "brunsvoll.ini";
  ASSERT_EQ(symlink("gone/brunsvoll.ini", ini.c_str()), 0);
  EXPECT_EQ(ReadSettingsFile(ini).state, State::kDangling);
  EXPECT_FALSE(ReplaceSettingsFile(ini, "x"));
  EXPECT_FALSE(Exists(dir / "gone")) << "no folder made where the link points";
  const std::string loop = dir / "loop.ini";
  ASSERT_EQ(symlink("loop.ini", loop.c_str()), 0);
  const SettingsFileReading r = ReadSettingsFile(loop);
  EXPECT_EQ(r.state, State::kFailed);
  EXPECT_EQ(r.error, ELOOP);
  EXPECT_FALSE(ReplaceSettingsFile(loop, "x"));
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"brunsvoll.ini", "loop.ini"}));
}

}  // namespace
}  // namespace brunsvoll
