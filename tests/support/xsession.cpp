/*
 * Runs a private X server with a window manager and lets tests drive programs on it as a user
 * would. The XSession constructor starts Xvfb, learns its display number through a pipe, then
 * starts openbox and sets up_ once the manager has announced itself. Most queries and input go
 * through command-line tools, run by Tool on that display with their text output parsed here;
 * Clipboard speaks to the server directly. DesktopProcess starts the program under test on the
 * same display, with its error stream kept in a file, and must be waited for or destroyed to be
 * reaped.
 */
#include "xsession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "run_process.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const kTools[] = {"Xvfb", "openbox", "xprop", "xwininfo", "wmctrl", "xdotool"};

// Searches fixed folders rather than PATH; an empty result means the tool is not installed.
std::string Which(const std::string& tool) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const std::string path = std::string(dir) + "/" + tool;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// Starts `argv` with `env` added, its output streams to /dev/null; `keep_fd`
// stays open in it.
pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            int keep_fd = -1) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // Clears close-on-exec in the child alone, so this one program inherits the descriptor and
    // others started later do not.
    if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Asks with SIGTERM, polls 200 times at 10 ms, about two seconds, and then kills.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(10ms);
  // If the loop has already reaped the child, waitpid gives -1 here, not 0, and the kill is
  // skipped.
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

// Reads the number after a label: "Width: 800" with "Width:" gives 800, as atoi skips the space. A
// missing label gives -1.
int Number(const std::string& text, const std::string& after) {
  const std::size_t at = text.find(after);
  return at == text.npos ? -1 : std::atoi(text.c_str() + at + after.size());
}

std::vector<XWindow> Ids(const std::string& text) {
  std::vector<XWindow> ids;
  std::size_t at = 0;
  // strtoul accepts the "0x" prefix and stops at the comma, so "0x1, 0x2a" gives 1 and 42.
  while ((at = text.find("0x", at)) != text.npos) {
    ids.push_back(std::strtoul(text.c_str() + at, nullptr, 16));
    at += 2;
  }
  return ids;
}

std::string Hex(XWindow w) {
  std::ostringstream s;
  s << "0x" << std::hex << w;
  return s.str();
}

}  // namespace

std::string XSession::MissingTool() {
  for (const char* tool : kTools)
    if (Which(tool).empty()) return tool;
  return "";
}

XSession::XSession(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  server_ =
      Start({Which("Xvfb"), "-displayfd", std::to_string(fds[1]), "-screen", "0",
             std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
            {}, fds[1]);
  // The parent's copy of the write end must go, or the read below would never see the end of the
  // pipe if the server died without writing.
  close(fds[1]);
  // The server writes its display number once it accepts clients.
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // The server ended without a number; up_ stays false and no window manager is started.
  if (number.empty()) return;
  display_ = ":" + number;
  // The window manager now and then fails to come up on a loaded machine:
  // it is started again when it has ended or has not announced itself in a
  // few seconds.
  for (int attempt = 0; attempt < 4 && !up_; ++attempt) {
    manager_ = Start({Which("openbox")}, {"DISPLAY=" + display_});
    const auto end = Clock::now() + 8s;
    while (Clock::now() < end) {
      // The manager sets this property on the root window, and xprop prints "window id" only when
      // it is there.
      if (Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
          std::string::npos) {
        up_ = true;
        return;
      }
      int status = 0;
      if (waitpid(manager_, &status, WNOHANG) == manager_) {
        manager_ = -1;  // ended: nothing to stop
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    Stop(manager_);
  }
}

XSession::~XSession() {
  // The manager goes first, while its display still exists.
  Stop(manager_);
  Stop(server_);
}

std::string XSession::Tool(const std::vector<std::string>& argv) const {
  std::vector<std::string> full = argv;
  full[0] = Which(argv[0]);
  // The limit of 20 seconds keeps a hung tool from stalling the test.
  return RunProcess(full, "", "", {"DISPLAY=" + display_}, 20).out;
}

std::vector<XWindow> XSession::WaitForWindows(const std::string& title, std::size_t count,
                                              std::chrono::milliseconds wait) {
  const auto end = Clock::now() + wait;
  std::vector<XWindow> found;
  // The body runs at least once, so a wait of 0 ms is a single look, as WaitUntilGone uses it.
  do {
    found.clear();
    std::istringstream lines(Tool({"wmctrl", "-l"}));
    std::string line;
    // "0x00400006  0 host Title": the title after the host name.
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string id, desktop, host;
      words >> id >> desktop >> host;
      std::string rest;
      std::getline(words, rest);
      // `rest` still begins with the space after the host name, so " Title" is compared from its
      // second character.
      if (rest.size() > 1 && rest.substr(1) == title)
        found.push_back(std::strtoul(id.c_str(), nullptr, 16));
    }
    // Returns as soon as there are enough; after the deadline the list may be shorter than
    // `count`, so callers check its size.
    if (found.size() >= count) return found;
    std::this_thread::sleep_for(20ms);
  } while (Clock::now() < end);
  return found;
}

bool XSession::WaitUntilGone(const std::string& title, std::chrono::milliseconds wait) {
  const auto end = Clock::now() + wait;
  while (Clock::now() < end) {
    if (WaitForWindows(title, 1, 0ms).empty()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

XGeometry XSession::Geometry(XWindow w) const {
  const std::string info = Tool({"xwininfo", "-id", Hex(w)});
  return {Number(info, "Absolute upper-left X:"), Number(info, "Absolute upper-left Y:"),
          Number(info, "Width:"), Number(info, "Height:")};
}

XFrame XSession::Frame(XWindow w) const {
  const std::string text = Property(w, "_NET_FRAME_EXTENTS");
  XFrame f;
  // Skips to the equals sign: "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5" gives left 1, right 1,
  // top 20, bottom 5. An empty text assigns nothing and leaves the defaults of XFrame.
  std::sscanf(text.c_str(), "%*[^=]= %d, %d, %d, %d", &f.left, &f.right, &f.top, &f.bottom);
  return f;
}

std::string XSession::Property(XWindow w, const std::string& name) const {
  const std::string text = Tool({"xprop", "-id", Hex(w), name});
  // xprop reports a missing property in words on its output; both wordings become "".
  return text.find("not found") != text.npos || text.find("no such atom") != text.npos ? "" : text;
}

// The window manager keeps this list from bottom to top, so the last id is the topmost window.
std::vector<XWindow> XSession::Stacking() const {
  return Ids(Tool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}));
}

XWindow XSession::Active() const {
  const std::vector<XWindow> ids = Ids(Tool({"xprop", "-root", "_NET_ACTIVE_WINDOW"}));
  return ids.empty() ? 0 : ids[0];
}

void XSession::Click(int x, int y) const {
  Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

void XSession::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> argv{"xdotool", "key", "--delay", "50"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  Tool(argv);
}

void XSession::Type(const std::string& text) const {
  Tool({"xdotool", "type", "--delay", "20", text});
}

std::string XSession::Clipboard(std::chrono::milliseconds wait) const {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return "";
  // The owner of a selection delivers it as a property on the asker's window; this one is never
  // mapped and serves only as that address.
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom into = XInternAtom(d, "BRUNSVOLL_PASTE", False);
  XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "UTF8_STRING", False),
                    into, w, CurrentTime);
  // Sends the buffered request before poll starts waiting for its answer.
  XFlush(d);
  std::string text;
  bool answered = false;
  const auto end = Clock::now() + wait;
  while (!answered && Clock::now() < end) {
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, 20);
    // One read can queue several events, and poll does not see those already in Xlib's queue, so
    // the queue is drained here.
    while (!answered && XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != SelectionNotify || e.xselection.requestor != w) continue;
      answered = true;
      if (e.xselection.property == None) break;  // no owner, or not as text
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // The length counts 32-bit units, so up to 4 MiB are read; True deletes the property once it
      // is read whole.
      if (XGetWindowProperty(d, w, into, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Success &&
          data) {
        // Text comes as 8-bit items; data in another format leaves the result empty.
        if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
      }
    }
  }
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return text;
}

void XSession::Screenshot(const std::string& name) const {
  const char* folder = std::getenv("BRUNSVOLL_SCREENSHOTS");
  // Screenshots are optional: without the variable or the `import` tool nothing happens.
  if (!folder || !*folder || Which("import").empty()) return;
  Tool({"import", "-window", "root", std::string(folder) + "/" + name + ".png"});
}

DesktopProcess::DesktopProcess(const XSession& x, const std::string& cwd,
                               const std::vector<std::string>& env,
                               const std::vector<std::string>& args) {
  const std::string err = io_ / "err";
  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errors, 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    // putenv keeps the pointers it is given, so the strings must live until execv. Entries of
    // `env` come after the defaults and replace those of the same name.
    static std::vector<std::string> all;
    all = {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb", "LC_ALL=C"};
    all.insert(all.end(), env.begin(), env.end());
    for (auto& e : all) putenv(e.data());
    std::vector<std::string> argv{BRUNSVOLL_DESKTOP};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> c_args;
    for (auto& a : argv) c_args.push_back(a.data());
    c_args.push_back(nullptr);
    execv(c_args[0], c_args.data());
    _exit(127);
  }
}

DesktopProcess::~DesktopProcess() {
  // Covers a test that leaves without calling Wait; after Wait pid_ is -1 and there is nothing to
  // stop.
  if (pid_ > 0 && status_ == -1) Stop(pid_);
}

int DesktopProcess::Wait(std::chrono::milliseconds wait) {
  // Also the answer to a second call, since the first one leaves pid_ at -1.
  if (pid_ <= 0) return -1;
  const auto end = Clock::now() + wait;
  int status = 0;
  while (Clock::now() < end) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // An end by a signal gives -1, the same as running past the deadline.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
      return status_;
    }
    std::this_thread::sleep_for(10ms);
  }
  Stop(pid_);
  pid_ = -1;
  return -1;
}

std::string DesktopProcess::Errors() const { return ReadFile(io_ / "err"); }

}  // namespace brunsvoll::testing
