// The workbench under a window manager, as a user meets it: the main window
// comes up framed and fully on the screen, its content scrolls on a screen
// smaller than the layout, and the graph windows stay in front of it.
#include <gtest/gtest.h>

#include <algorithm>

#include "tempdir.h"
#include "xsession.h"

namespace brunsvoll::testing {
namespace {

constexpr char kMainTitle[] = "Brunsvoll v0.1";
constexpr char kGraph[] = "Graphical view";

// The layout's client area, without the menu and status bars.
constexpr int kLayoutWidth = 1387, kLayoutHeight = 657;

class UnderAWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = XSession::MissingTool();
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
  }
  // The session, and the workbench on it with a configuration folder of its
  // own (so that no kept settings are read).
  void Start(int width, int height) {
    x_ = std::make_unique<XSession>(width, height);
    ASSERT_TRUE(x_->Up()) << "Xvfb with openbox did not come up";
    program_ = std::make_unique<DesktopProcess>(
        *x_, dir_.path(), std::vector<std::string>{"XDG_CONFIG_HOME=" + dir_.path()});
    const auto windows = x_->WaitForWindows(kMainTitle);
    ASSERT_EQ(windows.size(), 1u) << program_->Errors();
    main_ = windows[0];
    frame_ = x_->Frame(main_);
    ASSERT_GT(frame_.top, 0) << "framed by the window manager";
  }
  // The frame must lie wholly on a screen of `width` × `height`.
  void ExpectFrameOnScreen(XWindow w, int width, int height) {
    const XGeometry g = x_->Geometry(w);
    const XFrame f = x_->Frame(w);
    EXPECT_GE(g.x - f.left, 0);
    EXPECT_GE(g.y - f.top, 0) << "the title bar is on the screen";
    EXPECT_LE(g.x + g.width + f.right, width);
    EXPECT_LE(g.y + g.height + f.bottom, height);
  }
  // Presses "Graphical view" (928, 81; 98 × 25 in the client area, below the
  // menu bar, which is 7 to 32 pixels high for this click to land).
  void PressGraphicalView() {
    const XGeometry g = x_->Geometry(main_);
    x_->Click(g.x + 928 + 49, g.y + 20 + 81 + 12);
  }

  TempDir dir_;
  std::unique_ptr<XSession> x_;
  std::unique_ptr<DesktopProcess> program_;
  XWindow main_ = 0;
  XFrame frame_;
};

TEST_F(UnderAWindowManager, TheMainWindowComesUpByItsFrameAtTheTopLeftWholeOnTheScreen) {
  Start(1600, 900);
  x_->Screenshot("main-window");
  const XGeometry g = x_->Geometry(main_);
  EXPECT_EQ(g.x - frame_.left, 0) << "the frame's left edge at the screen's";
  EXPECT_EQ(g.y - frame_.top, 0) << "the title bar at the screen's top, not above it";
  EXPECT_EQ(g.width, kLayoutWidth) << "the whole layout, no scroll bar";
  EXPECT_GT(g.height, kLayoutHeight);
  ExpectFrameOnScreen(main_, 1600, 900);
}

TEST_F(UnderAWindowManager, OnA1366By768ScreenTheWindowFitsAndItsContentScrolls) {
  Start(1366, 768);
  x_->Screenshot("small-screen");
  ExpectFrameOnScreen(main_, 1366, 768);
  const XGeometry g = x_->Geometry(main_);
  EXPECT_EQ(g.width + frame_.left + frame_.right, 1366) << "as wide as the screen allows";
  const std::string hints = x_->Property(main_, "WM_NORMAL_HINTS");
  EXPECT_EQ(hints.find("minimum size: 1387"), std::string::npos)
      << "the window may be narrower than the layout: " << hints;
}

TEST_F(UnderAWindowManager, GraphWindowsStayInFrontOfTheMainWindow) {
  Start(1600, 900);
  std::vector<XWindow> graphs;
  for (std::size_t n = 1; n <= 3; ++n) {
    PressGraphicalView();
    const std::vector<XWindow> now = x_->WaitForWindows(kGraph, n);
    ASSERT_EQ(now.size(), n) << program_->Errors();
    // The new one is moved down, off the button, as a user would.
    for (XWindow w : now)
      if (std::find(graphs.begin(), graphs.end(), w) == graphs.end()) graphs.push_back(w);
    x_->Tool({"wmctrl", "-i", "-r", std::to_string(graphs.back()), "-e",
              "0," + std::to_string(20 * n) + "," + std::to_string(280 + 20 * n) + ",-1,-1"});
  }
  for (XWindow w : graphs) {
    EXPECT_NE(x_->Property(w, "WM_TRANSIENT_FOR").find("window id"), std::string::npos)
        << "owned by the main window";
    EXPECT_NE(x_->Property(w, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_UTILITY"),
              std::string::npos)
        << "a tool window of the program";
    ExpectFrameOnScreen(w, 1600, 900);
  }
  // A click into the main window (its log, where no graph window covers
  // it) activates it, and the graph windows stay in front.
  const XGeometry g = x_->Geometry(main_);
  x_->Click(g.x + 300, g.y + 20 + 150);
  EXPECT_EQ(x_->Active(), main_);
  x_->Screenshot("graph-windows-in-front");
  // Bottom to top.
  const std::vector<XWindow> stacking = x_->Stacking();
  const auto level = [&](XWindow w) {
    return std::find(stacking.begin(), stacking.end(), w) - stacking.begin();
  };
  ASSERT_LT(level(main_), std::ssize(stacking));
  for (XWindow w : graphs) {
    ASSERT_LT(level(w), std::ssize(stacking));
    EXPECT_GT(level(w), level(main_)) << "a graph window above the main window";
  }
}

// Started as from a terminal with no desktop session: DISPLAY empty and the
// display named by Qt's own -display option (beside -style), and no runtime
// folder. The window comes up, closes with status 0, and standard error
// stays empty (Qt makes its runtime folder under TMPDIR, here the test's).
TEST_F(UnderAWindowManager, QtsOwnOptionsReachQtAndStandardErrorStaysQuiet) {
  x_ = std::make_unique<XSession>(1600, 900);
  ASSERT_TRUE(x_->Up()) << "Xvfb with openbox did not come up";
  program_ = std::make_unique<DesktopProcess>(
      *x_, dir_.path(),
      std::vector<std::string>{"XDG_CONFIG_HOME=" + dir_.path(), "DISPLAY=", "XDG_RUNTIME_DIR=",
                               "TMPDIR=" + dir_.path()},
      std::vector<std::string>{"-display", x_->display(), "-style", "Fusion"});
  ASSERT_EQ(x_->WaitForWindows(kMainTitle).size(), 1u) << program_->Errors();
  for (int attempt = 0; attempt < 3; ++attempt) {
    x_->Tool({"wmctrl", "-c", kMainTitle});
    if (x_->WaitUntilGone(kMainTitle, std::chrono::seconds(3))) break;
  }
  EXPECT_EQ(program_->Wait(), 0) << program_->Errors();
  EXPECT_EQ(program_->Errors(), "");
}

}  // namespace
}  // namespace brunsvoll::testing
