// What the workbench keeps between runs, through the real program started
// again over a real configuration folder (XDG_CONFIG_HOME), under a window
// manager: the boxes typed into, the window moved, and the program ended by
// the window manager, by File > Exit and by the close box; and what stands
// in the settings file's place when it is no file (FIFOs, device nodes and
// links of the test's own folder).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "tempdir.h"
#include "xsession.h"

namespace brunsvoll::testing {
namespace {

constexpr char kMain[] = "Brunsvoll v0.1";

class KeptSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = XSession::MissingTool();
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    x_ = std::make_unique<XSession>(1600, 900);
    ASSERT_TRUE(x_->Up()) << "Xvfb with openbox did not come up";
  }

  std::string File() const { return config_ / "brunsvoll/brunsvoll.ini"; }
  // The line of `key` in the settings file ("" when there is none).
  std::string Line(const std::string& key) const {
    const std::string text = ReadFile(File());
    const std::size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  }

  // Starts the program and waits for its window.
  void Start(const std::vector<std::string>& args = {}) {
    program_ = std::make_unique<DesktopProcess>(
        *x_, work_.path(), std::vector<std::string>{"XDG_CONFIG_HOME=" + config_.path()}, args);
    const auto windows = x_->WaitForWindows(kMain);
    ASSERT_EQ(windows.size(), 1u) << program_->Errors();
    main_ = windows[0];
  }
  // Where the window's frame stands.
  std::pair<int, int> FramePlace() const {
    const XGeometry g = x_->Geometry(main_);
    const XFrame f = x_->Frame(main_);
    return {g.x - f.left, g.y - f.top};
  }
  // Types `text` into the edit box at (left, top) of the client area, over
  // what it held (the menu bar above is 7 to 31 pixels high for the click).
  void TypeInto(int left, int top, const std::string& text) {
    const XGeometry g = x_->Geometry(main_);
    x_->Click(g.x + left + 40, g.y + 20 + top + 10);
    x_->Keys({"ctrl+a"});
    x_->Type(text);
  }
  // Closes the window as the window manager's close does. On a loaded
  // machine the request can come before the program answers it, so it is
  // made again while the window stays.
  void CloseByWindowManager() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      x_->Tool({"wmctrl", "-c", kMain});
      if (x_->WaitUntilGone(kMain, std::chrono::seconds(3))) return;
    }
  }
  // Chooses File > Exit and answers "Sure to quit?" Yes, each step once the
  // menu and the question are there, as a user's eye waits for them.
  void ExitAndConfirm() {
    using namespace std::chrono_literals;
    const XGeometry g = x_->Geometry(main_);
    for (int attempt = 0; attempt < 4; ++attempt) {
      x_->Click(g.x + 12, g.y + 6);  // "File"
      std::this_thread::sleep_for(300ms);
      x_->Keys({"Up", "Return"});  // its last item, "Exit"
      if (!x_->WaitForWindows("Confirm", 1, 3s).empty()) break;
      x_->Keys({"Escape"});
    }
    x_->Keys({"Return"});  // Yes
  }
  // The status line's text, selected and copied as a user copies it (the
  // status line, Edit2, is 8, 628 in the client area, below the menu bar).
  std::string StatusLine() {
    const XGeometry g = x_->Geometry(main_);
    std::string text;
    for (int attempt = 0; attempt < 5 && text.empty(); ++attempt) {
      x_->Click(g.x + 8 + 40, g.y + 20 + 628 + 10);
      x_->Keys({"ctrl+a", "ctrl+c"});
      text = x_->Clipboard();
    }
    return text;
  }
  void ExpectEnded() {
    EXPECT_TRUE(x_->WaitUntilGone(kMain));
    EXPECT_EQ(program_->Wait(), 0) << program_->Errors();
  }

  TempDir config_, work_;
  std::unique_ptr<XSession> x_;
  std::unique_ptr<DesktopProcess> program_;
  XWindow main_ = 0;
};

TEST_F(KeptSettings, WhatTheBoxesHeldIsKeptHoweverTheWindowClosesAndShownAtTheNextStart) {
  // The first start: the start values, and the window at the top left.
  Start();
  EXPECT_EQ(FramePlace(), std::make_pair(0, 0));
  TypeInto(68, 21, "/boards/new.asm");  // "asm file"
  TypeInto(68, 75, "COM9");             // "COM port"
  x_->Tool({"wmctrl", "-r", kMain, "-e", "0,120,60,-1,-1"});
  ASSERT_TRUE(x_->WaitForWindows(kMain).size() == 1u);
  CloseByWindowManager();
  ExpectEnded();
  EXPECT_EQ(Line("name"), "name=COM9");
  EXPECT_EQ(Line("script"), "script=/boards/new.asm");
  EXPECT_EQ(Line("binary"), "binary=D:\\\\temp\\\\quandor\\\\MIPS\\\\src\\\\test01.bin");
  EXPECT_EQ(Line("folder"), "folder=" + work_.path());
  EXPECT_EQ(Line("tolerance"), "") << "none was set: the frame's rule judges";
  EXPECT_EQ(Line("settings"), "settings=\"baud=19200 data=8 parity=none stop=1 flow=none\"");
  EXPECT_EQ(Line("main"), "main=120 60");
  EXPECT_EQ(Line("interval"), "interval=1000") << "the acquisition interval's start value";

  // The next start shows them; File > Exit, answered Yes, keeps them again.
  // The interval, as "Acquisition interval..." in a run before had set it.
  std::string text = ReadFile(File());
  const std::size_t at = text.find("interval=1000");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 13, "interval=20");
  config_.Write("brunsvoll/brunsvoll.ini", text);
  Start();
  x_->Screenshot("kept-place");
  EXPECT_EQ(FramePlace(), std::make_pair(120, 60));
  TypeInto(68, 48, "/boards/new.bin");  // "bin file"
  ExitAndConfirm();
  ExpectEnded();
  EXPECT_EQ(Line("name"), "name=COM9") << "read at the start, kept at the end";
  EXPECT_EQ(Line("script"), "script=/boards/new.asm");
  EXPECT_EQ(Line("binary"), "binary=/boards/new.bin");
  EXPECT_EQ(Line("main"), "main=120 60");
  EXPECT_EQ(Line("interval"), "interval=20") << "read at the start, kept at the end";
}

TEST_F(KeptSettings, DefaultsStartsWithTheStartValuesAndTheCloseBoxKeepsThem) {
  ASSERT_EQ(mkdir((config_ / "brunsvoll").c_str(), 0700), 0);
  config_.Write("brunsvoll/brunsvoll.ini",
                "[Port]\nname=COM9\n[Check]\ntolerance=5\n[Windows]\nmain=120 60\n"
                "[Acquisition]\ninterval=20\n");
  Start({"--defaults"});
  EXPECT_EQ(FramePlace(), std::make_pair(0, 0));
  // The close box: at the right end of the title bar.
  const XGeometry g = x_->Geometry(main_);
  const XFrame f = x_->Frame(main_);
  x_->Click(g.x + g.width + f.right - 10, g.y - f.top / 2);
  ExpectEnded();
  EXPECT_EQ(Line("name"), "name=COM7");
  EXPECT_EQ(Line("tolerance"), "") << "the start value: none set";
  EXPECT_EQ(Line("main"), "main=0 0");
  EXPECT_EQ(Line("interval"), "interval=1000");
  EXPECT_EQ(Line("script"), "script=D:\\\\temp\\\\quandor\\\\MIPS\\\\src\\\\test01.asm");
}

TEST_F(KeptSettings, ASettingsFileThatCannotBeUsedIsIgnoredNeverACrash) {
  ASSERT_EQ(mkdir((config_ / "brunsvoll").c_str(), 0700), 0);
  // Values that do not fit are ignored, the others used.
  config_.Write("brunsvoll/brunsvoll.ini",
                "[Port]\nname=COM9\nsettings=baud=fast\n[Check]\ntolerance=-3\n"
                "[Windows]\nmain=far away\ngraph=1,2\n[Files]\nfolder=relative\n"
                "[Acquisition]\ninterval=1001\n");
  Start();
  EXPECT_EQ(FramePlace(), std::make_pair(0, 0));
  CloseByWindowManager();
  ExpectEnded();
  EXPECT_EQ(Line("name"), "name=COM9");
  EXPECT_EQ(Line("tolerance"), "");
  EXPECT_EQ(Line("main"), "main=0 0");
  EXPECT_EQ(Line("folder"), "folder=" + work_.path());
  EXPECT_EQ(Line("interval"), "interval=1000") << "longer than the longest: ignored";

  // Bytes that are no settings file at all.
  const std::string garbage("\xFF\xFE[\x00\x01=\n[[[=]\n\x80\x80", 14);
  config_.Write("brunsvoll/brunsvoll.ini", garbage);
  Start();
  CloseByWindowManager();
  ExpectEnded();

  // A folder in the file's place: nothing can be read or written there.
  ASSERT_EQ(unlink(File().c_str()), 0);
  ASSERT_EQ(mkdir(File().c_str(), 0700), 0);
  Start();
  CloseByWindowManager();
  ExpectEnded();
  struct stat st {};
  ASSERT_EQ(stat(File().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << "left as it was";
}

// What a name is: its type, its node, and a link's target.
struct Node {
  mode_t type = 0;
  dev_t rdev = 0;
  ino_t ino = 0;
  std::string target;
  bool operator==(const Node&) const = default;
};
void PrintTo(const Node& n, std::ostream* out) {
  *out << "type " << std::oct << n.type << std::dec << ", device " << major(n.rdev) << ":"
       << minor(n.rdev) << ", inode " << n.ino << (n.target.empty() ? "" : ", to " + n.target);
}
Node NodeAt(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {};
  Node n{st.st_mode & S_IFMT, st.st_rdev, st.st_ino, ""};
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  if (length > 0) n.target.assign(target, static_cast<std::size_t>(length));
  return n;
}

// Starts the program with what stands at the file's name (`node`, or a link
// there to it), and expects the window up, the status line saying that the
// settings are not kept, and the name and the node as they were after the
// window manager closed the window.
class NoSettingsFile : public KeptSettings {
 protected:
  void SetUp() override {
    KeptSettings::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(mkdir((config_ / "brunsvoll").c_str(), 0700), 0);
  }
  void ExpectLeftAlone(const std::string& node, const std::string& is) {
    const Node name_before = NodeAt(File()), node_before = NodeAt(node);
    ASSERT_NO_FATAL_FAILURE(Start());  // the window comes up: nothing waits on a FIFO
    EXPECT_EQ(StatusLine(), "Settings ignored: " + File() + " " + is +
                                ", not a settings file (it is left as it is, and this run's "
                                "settings are not kept)");
    CloseByWindowManager();
    ExpectEnded();
    EXPECT_EQ(NodeAt(File()), name_before) << "the name is left as it was";
    EXPECT_EQ(NodeAt(node), node_before) << "the node is left as it was";
    EXPECT_EQ(Entries(config_ / "brunsvoll"), std::vector<std::string>{"brunsvoll.ini"})
        << "nothing written beside it";
  }
};

TEST_F(NoSettingsFile, ALinkToADeviceOrAFifoNeverReplacesWhatItPointsAt) {
  // A device node of the test's own, with the numbers of the null device.
  const std::string device = config_ / "device";
  ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0) << std::strerror(errno);
  ASSERT_EQ(symlink(device.c_str(), File().c_str()), 0);
  {
    SCOPED_TRACE("a link to a character device");
    ExpectLeftAlone(device, "is a link to a character device");
  }
  const std::string fifo = config_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(unlink(File().c_str()), 0);
  ASSERT_EQ(symlink("../fifo", File().c_str()), 0);
  SCOPED_TRACE("a relative link to a FIFO");
  ExpectLeftAlone(fifo, "is a link to a FIFO");
}

TEST_F(NoSettingsFile, AFifoInItsPlaceDoesNotHoldUpTheStart) {
  ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
  ExpectLeftAlone(File(), "is a FIFO");
}

TEST_F(KeptSettings, ALinkToARegularFileIsWrittenThroughAndStaysALink) {
  ASSERT_EQ(mkdir((config_ / "brunsvoll").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((config_ / "dotfiles").c_str(), 0700), 0);
  const std::string kept = config_.Write("dotfiles/brunsvoll.ini", "[Port]\nname=COM9\n");
  // A chain: the file's name to a relative link, that one to the file.
  ASSERT_EQ(symlink("../dotfiles/ini", File().c_str()), 0);
  ASSERT_EQ(symlink("brunsvoll.ini", (config_ / "dotfiles/ini").c_str()), 0);
  const Node name = NodeAt(File());
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(StatusLine(), "") << "nothing to say";
  TypeInto(68, 75, "COM5");  // "COM port"
  CloseByWindowManager();
  ExpectEnded();
  EXPECT_EQ(NodeAt(File()), name) << "still the link";
  EXPECT_EQ(NodeAt(config_ / "dotfiles/ini").type, static_cast<mode_t>(S_IFLNK));
  const std::string text = ReadFile(kept);
  EXPECT_NE(text.find("[Port]\nname=COM5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("interval=1000"), std::string::npos) << text;
  EXPECT_EQ(Entries(config_ / "dotfiles"), (std::vector<std::string>{"brunsvoll.ini", "ini"}));
}

}  // namespace
}  // namespace brunsvoll::testing
