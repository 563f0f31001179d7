// brunsvoll-board: a virtual target board on a pseudo-terminal.
//
// It creates a pseudo-terminal pair, sets its end to 19200 baud 8N1 raw (or
// another rate with --baud), prints the port name to open and links it (by
// default as COM7 in the current folder, so that the workbench's default
// port name reaches it when run there). Frames the workbench sends are
// answered as the board does: see docs/board-protocol.md. The frames and
// answers are in board.h, the engine that makes them in engine.h, the
// command line in options.h, the faults it can show in faults.h and
// fault_play.h and the line-rate rule in pacer.h; this file serves the line.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/filelayer.h"
#include "serial/port.h"
#include "tools/board/engine.h"
#include "tools/board/fault_play.h"
#include "tools/board/options.h"
#include "tools/board/pacer.h"
#include "tools/board/rtl/rtl_engine.h"

namespace {

using Clock = std::chrono::steady_clock;
using brunsvoll::board::BitFlipText;
using brunsvoll::board::Engine;
using brunsvoll::board::HighBits;
using brunsvoll::board::Options;
using brunsvoll::board::Pacer;
using brunsvoll::board::ParsedOptions;

constexpr auto kQuiet = std::chrono::milliseconds(500);

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// The board's report lines on standard error. They never hold up the
// serving loop: a line that standard error cannot take at once (a pipe that
// nobody reads, a stopped terminal, a file past its size limit) is dropped
// and counted, and the next line that gets through says how many were
// dropped before it.
class Diagnostics {
 public:
  // Writes without blocking go through a description of standard error of
  // the board's own, so that the non-blocking mode never reaches the
  // programs that share standard error. A regular file never blocks and is
  // written directly, at the offset it shares with them.
  Diagnostics() {
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0 || S_ISREG(st.st_mode)) return;
    const int fd = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) fd_ = fd;
  }
  ~Diagnostics() {
    if (fd_ != STDERR_FILENO) ::close(fd_);
  }
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;

  void Say(const std::string& text) {
    std::string out;
    if (dropped_ > 0)
      out = "brunsvoll-board: " + std::to_string(dropped_) +
            (dropped_ == 1 ? " report line was" : " report lines were") +
            " dropped: standard error did not take them\n";
    // One write of at most PIPE_BUF bytes reaches a pipe whole or not at all.
    const std::size_t room = PIPE_BUF - out.size() - std::strlen("brunsvoll-board: \n");
    out += "brunsvoll-board: " + text.substr(0, room) + "\n";
    if (Writable() && WriteInOne(out)) {
      dropped_ = 0;
      return;
    }
    ++dropped_;
  }

 private:
  // Standard error without a description of its own (a socket): written only
  // when it reports room.
  bool Writable() const {
    if (fd_ != STDERR_FILENO) return true;
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) return true;
    pollfd p{fd_, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP));
  }

  // One write(); true when it took all of `out`.
  bool WriteInOne(const std::string& out) const {
    ssize_t n;
    do n = ::write(fd_, out.data(), out.size());
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(out.size());
  }

  int fd_ = STDERR_FILENO;
  std::size_t dropped_ = 0;
};

Diagnostics& Diag() {
  static Diagnostics diagnostics;
  return diagnostics;
}

void Say(const std::string& text) { Diag().Say(text); }

const char kUsage[] =
    "Usage: brunsvoll-board [OPTION]...\n"
    "  or:  brunsvoll-board --help | --version\n"
    "\n"
    "A virtual target board on a pseudo-terminal, for the Brunsvoll workbench.\n"
    "It prints the name of its port and answers what the workbench sends:\n"
    "a frame of 128 words (33 hex, address, word count, words, all big-endian)\n"
    "is transformed by the board's fixed-point FFT and answered with 128 bins\n"
    "of two 32-bit words, as /usr/share/doc/brunsvoll/board-protocol.md tells.\n"
    "\n"
    "Options:\n"
    "  --link NAME  make the symbolic link NAME to the port (default: COM7 in the\n"
    "               current folder). An existing link of that name is replaced;\n"
    "               any other existing file is never touched. The link is removed\n"
    "               on exit.\n"
    "  --no-link    make no link; open the printed port name.\n"
    "  --fast       send answers at once instead of at the line rate (at 19200\n"
    "               baud, 1920 bytes a second).\n"
    "  --echo       echo mode: send back every byte received, and nothing else.\n"
    "  --baud N     listen at N baud, 8N1 (default 19200; 50 to 4000000). Bytes\n"
    "               that arrive while the line runs at another rate or frame\n"
    "               (as the workbench set it) are reported and dropped, as a\n"
    "               real board would read them garbled.\n"
    "  --rtl        answer with the board's RTL (hdl/, Verilated) in place of the\n"
    "               C++ transform: every byte goes through the RTL's byte streams,\n"
    "               clock by clock, and the answers leave at the line rate as\n"
    "               ever (or at once with --fast). Of the faults it plays those\n"
    "               of the line (--fault swap-answer-words, little-endian,\n"
    "               byte-late, byte-early, bit-reversed-output); --flip-bit,\n"
    "               --zeros, --high-bits and the faults of the C++ board's own\n"
    "               transform are refused.\n"
    "  --flip-bit BIN:PART:BIT\n"
    "               a test of the workbench's check: flip bit BIT (0..31) of the\n"
    "               PART word (re or im) of bin BIN (0..127) in every answer,\n"
    "               as a faulty board would; 5:re:12 adds or takes 4096 units.\n"
    "  --high-bits sign|ones\n"
    "               what bits 31..18 of every answer word hold (zeros unless\n"
    "               given): sign, copies of bit 17, as a board that sign-extends\n"
    "               its 18-bit values; ones, all set whatever the value\n"
    "               (FFFC0000 for 0), as a faulty board would.\n"
    "  --zeros      answer every frame with 1024 zero bytes, as a board whose\n"
    "               transform never runs.\n"
    "  --nudge BIN:PART:UNITS\n"
    "               a test of bit-exactness: add UNITS (-131072..131071, not 0)\n"
    "               to the PART word (re or im) of bin BIN in every answer, as a\n"
    "               board whose rounding differs from the reference's; give it\n"
    "               again for more bins (5:re:1 is one unit off, which passes\n"
    "               the tolerance but is not bit-exact).\n"
    "  --fault NAME a test of the workbench's diagnosis: play one of these faults\n"
    "               of a real board or its line in every answer:\n";
const char kUsageEnd[] =
    "  --help       show this text.\n"
    "  --version    show the program's version.\n"
    "\n"
    "Stop it with Ctrl-C (or SIGTERM).\n";

// The usage with the names of the faults, each with what it does.
std::string Usage() {
  std::string usage = kUsage;
  for (const brunsvoll::board::FaultPlay& f : brunsvoll::board::Faults())
    usage += std::string("                 ") + f.name + "\n                     " + f.help + "\n";
  return usage + kUsageEnd;
}

// The board's line: its rate, 8N1, no flow control.
brunsvoll::LineSettings BoardLine(const Options& options) {
  brunsvoll::LineSettings line;
  line.baud = options.baud;
  return line;
}

// The board's ends of the line get the workbench's own line mode at the
// board's rate: 8N1, no flow control, bytes passed unchanged.
bool SetLineMode(int fd, const brunsvoll::LineSettings& line) {
  brunsvoll::PortLayer& ports = brunsvoll::PosixPorts();
  termios t{};
  return ports.GetSettings(fd, t) && ports.BuildSettings(t, line) && ports.SetSettings(fd, t);
}

bool MakeLink(const std::string& link, const std::string& target) {
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      Say(link + " exists and is not a link; it is left alone (choose another name with --link)");
      return false;
    }
    unlink(link.c_str());
  }
  if (symlink(target.c_str(), link.c_str()) != 0) {
    Say("cannot make the link " + link + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// Removes the link only while it is still ours.
void RemoveLink(const std::string& link, const std::string& target) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  if (n > 0 && std::string(buf, static_cast<std::size_t>(n)) == target) unlink(link.c_str());
}

// The board's pseudo-terminal: the end it serves and the name of the end
// the workbench opens.
struct Port {
  int master = -1;
  int slave = -1;
  std::string name;
};

// Creates the pseudo-terminal and sets both ends to the line mode. The
// board's own end of the slave stays open for the whole run, so the
// workbench closing or reopening the port never leaves a hang-up here.
std::optional<Port> OpenPort(const Options& options) {
  Port port;
  char name[PATH_MAX];
  if (openpty(&port.master, &port.slave, name, nullptr, nullptr) != 0) {
    Say(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
    return std::nullopt;
  }
  if (!SetLineMode(port.slave, BoardLine(options)) ||
      !SetLineMode(port.master, BoardLine(options))) {
    Say("cannot set the port to " + std::to_string(options.baud) + " baud 8N1 raw");
    return std::nullopt;
  }
  fcntl(port.master, F_SETFL, fcntl(port.master, F_GETFL) | O_NONBLOCK);
  port.name = name;
  return port;
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// What the board's ready line says of its high bits.
std::string HighBitsText(HighBits high) {
  switch (high) {
    case HighBits::kZero:
      return "";
    case HighBits::kSignExtend:
      return ", sign-extending its answer words";
    case HighBits::kOnes:
      return ", setting bits 31..18 of every answer word";
  }
  return "";
}

// Prints the port (and links it); false when the link cannot be made.
bool Announce(const Options& options, const Port& port) {
  std::printf("port %s\n", port.name.c_str());
  if (options.make_link) {
    if (!MakeLink(options.link, port.name)) return false;
    std::printf("link %s\n", brunsvoll::AbsolutePath(options.link).c_str());
  }
  std::fflush(stdout);
  Say(std::string("virtual board ready on ") + port.name +
      (options.make_link ? " (link " + brunsvoll::AbsolutePath(options.link) + ")"
                         : std::string()) +
      (options.echo ? ", echo mode" : "") + (options.rtl ? ", answering with the RTL" : "") +
      (options.fast ? ", answers at once" : "") +
      (options.baud != 19200 ? ", " + std::to_string(options.baud) + " baud" : "") +
      (options.flip ? ", flipping " + BitFlipText(*options.flip) + " of every answer" : "") +
      (options.nudges.empty()
           ? ""
           : ", moving " + std::to_string(options.nudges.size()) +
                 (options.nudges.size() == 1 ? " word" : " words") + " of every answer") +
      (options.fault
           ? std::string(", playing the fault ") + brunsvoll::board::Faults()[*options.fault].name
           : "") +
      HighBitsText(options.high_bits) + (options.zeros ? ", answering zeros" : ""));
  return true;
}

// The board's reply to bytes just read: an echo, or the answers to the
// frames they complete, each transformed once by the engine and then given
// the faults of the line and the bit flipped that the options ask for.
std::vector<std::uint8_t> Reply(const Options& options, Engine& engine,
                                std::span<const std::uint8_t> bytes) {
  if (options.echo) return {bytes.begin(), bytes.end()};
  std::vector<std::uint8_t> reply;
  for (std::vector<std::uint8_t>& answer : engine.Feed(bytes)) {
    if (options.fault) brunsvoll::board::PlayOnAnswer(*options.fault, answer);
    if (options.zeros) std::fill(answer.begin(), answer.end(), 0);
    if (options.high_bits != HighBits::kZero)
      brunsvoll::board::SetHighBits(answer, options.high_bits);
    if (options.flip) {
      brunsvoll::board::FlipBit(answer, *options.flip);
      Say("flipped " + BitFlipText(*options.flip));
    }
    for (const brunsvoll::board::Nudge& nudge : options.nudges) {
      brunsvoll::board::ApplyNudge(answer, nudge);
      Say("moved " + brunsvoll::board::NudgeText(nudge));
    }
    Say("transformed a frame of 128 words; answering with " + std::to_string(answer.size()) +
        " bytes");
    reply.insert(reply.end(), answer.begin(), answer.end());
  }
  for (const auto& r : engine.TakeReports()) Say(r);
  return reply;
}

// Whether the line runs as the board listens: the workbench's end of a
// pseudo-terminal shares its settings with the board's `slave`. The frame
// that a real line garbles is rate, data bits, parity and stop bits.
// Returns the line's settings when they differ.
std::optional<brunsvoll::LineSettings> LineMismatch(const Options& options, int slave) {
  termios t{};
  if (!brunsvoll::PosixPorts().GetSettings(slave, t)) return std::nullopt;
  brunsvoll::LineSettings line = brunsvoll::LineSettingsOf(t);
  const brunsvoll::LineSettings board = BoardLine(options);
  line.flow = board.flow;  // flow control does not garble bytes
  if (line == board) return std::nullopt;
  return line;
}

// Serves the line until a signal stops it: answers what arrives, paces what
// goes out, and drops a frame left unfinished once the line has been quiet
// for kQuiet. Bytes that arrive while the line runs at another rate or frame
// are dropped, reported once for each quiet-ended burst.
void Serve(const Options& options, const Port& port, Engine& engine) {
  const int master = port.master;
  Pacer pacer(options.fast, brunsvoll::board::LineRate(options.baud));
  std::size_t dropped = 0;
  Clock::time_point last_input = Clock::now();
  bool quiet_pending = false;

  while (!g_stop) {
    int timeout_ms = pacer.Send(master, Clock::now());
    if (quiet_pending) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(last_input + kQuiet - Clock::now())
              .count();
      const int wait = left > 0 ? static_cast<int>(left) : 0;
      timeout_ms = timeout_ms < 0 ? wait : std::min(timeout_ms, wait);
    }

    pollfd p{master, POLLIN, 0};
    const int ready = poll(&p, 1, timeout_ms);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (p.revents & POLLIN)) {
      std::uint8_t buf[4096];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        last_input = Clock::now();
        quiet_pending = true;
        if (const auto line = LineMismatch(options, port.slave)) {
          if (dropped == 0)
            Say("the line runs at " + brunsvoll::DescribeLineSettings(*line) +
                ", but the board listens at " +
                brunsvoll::DescribeLineSettings(BoardLine(options)) + ": bytes dropped");
          dropped += static_cast<std::size_t>(n);
        } else {
          const std::vector<std::uint8_t> reply = Reply(
              options, engine, std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)));
          pacer.Queue(reply, Clock::now());
        }
      }
    }
    if (quiet_pending && Clock::now() - last_input >= kQuiet) {
      quiet_pending = false;
      engine.Idle();
      if (dropped > 0) Say(std::to_string(dropped) + " bytes dropped at the wrong line settings");
      dropped = 0;
    }
    for (const auto& r : engine.TakeReports()) Say(r);
  }
}

// The engine that answers: the RTL's with --rtl, else the C++ transform
// (with the fault of the arithmetic that --fault names, if it names one).
// Nothing when the RTL's model cannot be made; the reason is said.
std::unique_ptr<Engine> MakeEngine(const Options& options) {
  namespace board = brunsvoll::board;
  if (!options.rtl)
    return std::make_unique<board::CppEngine>(options.fault ? board::FaultTransform(*options.fault)
                                                            : board::BoardFft);
  std::string error;
  std::unique_ptr<board::RtlEngine> rtl = board::RtlEngine::Make(error);
  if (!rtl) Say(error);
  return rtl;
}

}  // namespace

int main(int argc, char** argv) {
  brunsvoll::IgnoreFileSizeSignal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParsedOptions parsed = brunsvoll::board::ParseOptions(args);
  switch (parsed.action) {
    case ParsedOptions::Action::kHelp:
      std::fputs(Usage().c_str(), stdout);
      return 0;
    case ParsedOptions::Action::kVersion:
      std::fputs("brunsvoll-board " BRUNSVOLL_VERSION "\n", stdout);
      return 0;
    case ParsedOptions::Action::kRefuse:
      // The reason and where the options are told, not the whole help.
      std::fprintf(stderr,
                   "brunsvoll-board: %s\nTry 'brunsvoll-board --help' for more information.\n",
                   parsed.error.c_str());
      return 2;
    case ParsedOptions::Action::kServe:
      break;
  }
  const Options& options = parsed.options;

  const std::unique_ptr<Engine> engine = MakeEngine(options);
  if (!engine) return 1;
  const std::optional<Port> port = OpenPort(options);
  if (!port) return 1;
  InstallSignalHandlers();
  if (!Announce(options, *port)) return 1;

  Serve(options, *port, *engine);

  if (options.make_link) RemoveLink(options.link, port->name);
  close(port->master);
  close(port->slave);
  return 0;
}
