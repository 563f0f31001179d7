// How long a campaign takes: the frames its suites hold and their time on
// the line, for the window's campaign dialog (as the suites are typed) and
// its progress dialog, and the time left from the pace so far, as
// brunsvoll-sweep's progress shows it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "campaign/plan.h"
#include "campaign/runner.h"

namespace brunsvoll::campaign {

// The time one frame takes on a line at `baud`: its 521 bytes out and the
// answer's 1024 back, ten bits a byte (8N1). The runner's time-out for a
// frame (AnswerTimeout) allows twice this. A board that answers as soon as
// the frame is in (the virtual board on a pseudo-terminal, whose frame takes
// no time) is faster: the answer's time alone.
double FrameLineSeconds(std::uint32_t baud);

// The frames of a plan, and those of them that are sent: a file that is no
// frame is skipped at once, without the line.
struct FrameCount {
  std::size_t frames = 0;
  std::size_t sent = 0;
};
FrameCount CountFrames(const Plan& plan);

// The run's time at the line rate: the frames sent, shared out over `ports`
// boards.
double RunSeconds(FrameCount count, std::uint32_t baud, std::size_t ports = 1);

// "45 s", "2 min 24 s" (whole seconds, rounded), "3 h 5 min" (from an hour
// on, whole minutes).
std::string DurationText(double seconds);

// The time left from the pace of the frames so far, as DurationText; "" until
// the first frame has its result.
std::string TimeLeftText(const Progress& progress);

// The campaign dialog's line for the suites as typed: "245 frames, about
// 3 min 17 s at 19200 baud", with "(2 skipped: not frames)" after the count
// when some are, or why the suites cannot be run ("no suite given", or the
// error the run would stop at). Each suite word is read once and its count
// kept, so that typing reads again only the words that changed (a folder of
// frame files is read whole).
class RunEstimate {
 public:
  // `base`: where relative suite paths are read from ("": the working
  // directory).
  RunEstimate(std::string base, std::uint32_t baud, std::size_t ports = 1);
  std::string Text(const std::vector<std::string>& suites);
  // The figures of the suites last given to Text.
  FrameCount count() const { return count_; }
  double seconds() const { return RunSeconds(count_, baud_, ports_); }

 private:
  struct Counted {
    bool ok = false;
    FrameCount count;
    std::string error;
  };
  const Counted& Count(const std::string& suite);

  std::string base_;
  std::uint32_t baud_;
  std::size_t ports_;
  std::map<std::string, Counted> counted_;
  FrameCount count_;
};

}  // namespace brunsvoll::campaign
