// A real X server (Xvfb) with a real window manager (openbox), for the tests
// of how the windows behave under one: frames, stacking, closing. Each
// session has a display of its own (Xvfb picks a free number), so such tests
// run in parallel. The windows are looked at and driven with the X tools a
// user would have: xprop, xwininfo, wmctrl and xdotool (and ImageMagick's
// import for screenshots); what was copied is read through Xlib, as a
// program that pastes reads it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tempdir.h"

namespace brunsvoll::testing {

using XWindow = unsigned long;

struct XGeometry {
  int x = 0, y = 0, width = 0, height = 0;  // a window's client area on the screen
};

struct XFrame {
  int left = 0, right = 0, top = 0, bottom = 0;  // _NET_FRAME_EXTENTS
};

class XSession {
 public:
  // The first of the tools the sessions need that is not installed, or "".
  static std::string MissingTool();

  XSession(int width, int height);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Whether the server and the window manager came up.
  bool Up() const { return up_; }
  const std::string& display() const { return display_; }

  // An X tool's standard output, run on this display.
  std::string Tool(const std::vector<std::string>& argv) const;

  // The managed windows titled exactly `title`, waiting up to `wait` until
  // there are at least `count`.
  std::vector<XWindow> WaitForWindows(const std::string& title, std::size_t count = 1,
                                      std::chrono::milliseconds wait = std::chrono::seconds(30));
  // Waits until no managed window has the title; false if one stays.
  bool WaitUntilGone(const std::string& title,
                     std::chrono::milliseconds wait = std::chrono::seconds(30));
  XGeometry Geometry(XWindow w) const;
  XFrame Frame(XWindow w) const;
  // An X property of `w` as xprop prints it ("" when it has none).
  std::string Property(XWindow w, const std::string& name) const;
  // The managed windows, bottom to top.
  std::vector<XWindow> Stacking() const;
  XWindow Active() const;
  void Click(int x, int y) const;
  void Keys(const std::vector<std::string>& keys) const;
  void Type(const std::string& text) const;
  // The text the clipboard holds (CLIPBOARD, as UTF-8), asked of its owner
  // as a program pasting would; "" when there is none within `wait`.
  std::string Clipboard(std::chrono::milliseconds wait = std::chrono::seconds(5)) const;
  // A picture of the whole screen, saved as NAME.png where the variable
  // BRUNSVOLL_SCREENSHOTS names a folder (else, or without ImageMagick's
  // import, nothing is taken).
  void Screenshot(const std::string& name) const;

 private:
  pid_t server_ = -1, manager_ = -1;
  std::string display_;
  bool up_ = false;
};

// The workbench `brunsvoll` started on a session's display in `cwd`, with
// `env` added to its environment.
class DesktopProcess {
 public:
  DesktopProcess(const XSession& x, const std::string& cwd, const std::vector<std::string>& env,
                 const std::vector<std::string>& args = {});
  ~DesktopProcess();
  DesktopProcess(const DesktopProcess&) = delete;
  DesktopProcess& operator=(const DesktopProcess&) = delete;
  // Its exit status once it has ended (waiting up to `wait`), -1 when it did
  // not end by itself (it is then killed).
  int Wait(std::chrono::milliseconds wait = std::chrono::seconds(30));
  // What it wrote to standard error.
  std::string Errors() const;

 private:
  TempDir io_;
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace brunsvoll::testing
