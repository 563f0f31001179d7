// The campaign's run: every frame of a plan through one or more ports.
//
// Each port has a thread of its own and takes the next frame not yet taken,
// so the frames are shared out by the speed of the boards. For each frame it
// discards the bytes still waiting on the line, sends the frame, collects the
// answer until 1024 bytes have come or the time-out that follows from the
// line rate has passed, and judges it. The input the port's driver counts
// as lost from just before the frame is sent to the end of its answer is the
// frame's: it keeps its verdict, and the report says it. A frame with fewer
// than 1024 bytes back is "no answer"; after `give_up_after` of them in a
// row the port is given up and takes no more frames, so the others run the
// rest. Frames left when every port has been given up are "no answer"
// without being sent.
//
// A port whose line fails (a local port that vanishes, as a USB adapter
// does while its board resets; a network connection the server closes)
// gives its frame "no answer", saying why, and is waited for: it is opened
// again every `reopen_every` until `reopen_wait` has passed, and the frame
// then also says "reopened after 1.2 s"; before its next frame the line is
// left to fall quiet (600 ms), so that the rest of an answer cut off and a
// frame the board got only part of are gone. A port that does not come back
// is given up at once. The answer's time-out adds the line's round trip.
//
// The results reach the sink in the plan's order, one at a time, whichever
// port ran them, so the report is the same as on one port except for the
// ports' names and the times. Only the frames in flight and those finished
// ahead of an earlier one are held, so the memory does not grow with the
// number of frames.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/plan.h"
#include "campaign/result.h"
#include "core/line_settings.h"
#include "serial/line.h"
#include "serial/port.h"

namespace brunsvoll::campaign {

inline constexpr std::chrono::milliseconds kReopenWait{5000};
inline constexpr std::chrono::milliseconds kReopenEvery{250};

struct RunOptions {
  std::vector<std::string> ports;
  // Beside `ports`: a line already open on that port (the window's own
  // connection), borrowed for the run: used as it is and left open; null
  // (or none): the port is opened, and closed at the end.
  std::vector<Line*> borrowed;
  LineSettings line;
  int give_up_after = 3;
  // How long a port whose line failed is waited for, and how often it is
  // tried meanwhile.
  std::chrono::milliseconds reopen_wait{kReopenWait};
  std::chrono::milliseconds reopen_every{kReopenEvery};
  // Set (from a signal handler or another thread) to stop after the frames
  // being run.
  const std::atomic<bool>* stop = nullptr;
  // Every frame judged bit-exact (JudgeRules), beside the suites that ask
  // for it themselves.
  bool bit_exact = false;
};

// What happened to a port.
struct PortSummary {
  std::string name;
  std::size_t frames = 0;  // frames it ran
  bool given_up = false;
  std::size_t given_up_after_frame = 0;  // the index of its last frame, when given up
  bool vanished = false;                 // given up because its line did not come back
  std::size_t reopened = 0;              // how often its line was opened again
};

struct RunSummary {
  std::vector<PortSummary> ports;
  bool stopped = false;  // stopped by `stop` before the end
  std::size_t done = 0;  // frames with a result
  std::size_t total = 0;
  // Further lines for the report's notes and standard output (a replay's
  // "no frame was replayed").
  std::vector<std::string> notes;
};

// The counts so far, for a progress display.
struct Progress {
  std::size_t done = 0, total = 0, passed = 0, failed = 0;
  std::chrono::steady_clock::duration elapsed{};
};

class ResultSink {
 public:
  virtual ~ResultSink() = default;
  // Each frame's result, in the plan's order.
  virtual void Take(FrameResult&& result) = 0;
};

// The time a frame may take on the line at `baud`: twice the time of its 521
// bytes and the answer's 1024, and a quarter of a second more.
std::chrono::milliseconds AnswerTimeout(std::uint32_t baud);

// The ports that cannot be opened, with the system's reason; none when all
// opened (they are closed again by Run's end).
struct PortFailure {
  std::string port;
  std::string reason;
};

class Runner {
 public:
  using Clock = std::chrono::steady_clock;
  Runner(PortLayer& ports, RunOptions options);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Opens every port with the line settings; the first that fails, if any.
  std::optional<PortFailure> Open();
  // Runs the plan through the open ports. `progress` (optional) is called
  // after every result, from the thread that ran it, one call at a time.
  RunSummary Run(const Plan& plan, ResultSink& sink,
                 const std::function<void(const Progress&)>& progress = {});

 private:
  struct Shared;
  void Serve(std::size_t port, const Plan& plan, Shared& shared);
  // `failure` gets the error of a read or write that failed, if any.
  FrameResult RunFrame(Line& line, const PlannedFrame& frame, int& failure);
  // Opens the port `port` again after its line failed; the time it took,
  // or nothing when it did not come back in time.
  std::optional<Clock::duration> Reopen(std::size_t port);

  PortLayer& ports_;
  RunOptions options_;
  std::vector<Line*> lines_;
  std::vector<std::unique_ptr<Line>> owned_;
};

}  // namespace brunsvoll::campaign
