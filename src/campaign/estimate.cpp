/*
 * Estimates how long a campaign takes from the number of frames that go over the line and the baud
 * rate, and words the result for display. RunEstimate counts each suite word through a plan, adds
 * up the counts and turns them into seconds with RunSeconds. TimeLeftText works from the measured
 * pace instead.
 */
#include "campaign/estimate.h"

#include <cmath>
#include <variant>

#include "core/board_frame.h"

namespace brunsvoll::campaign {

// At 19200 baud, 1545 bytes of ten bits take about 0.8 s. A baud of 0 is counted as 1 to avoid
// dividing by zero.
double FrameLineSeconds(std::uint32_t baud) {
  return static_cast<double>(kFrameSize + board_frame::kAnswerBytes) * 10.0 / (baud ? baud : 1);
}

FrameCount CountFrames(const Plan& plan) {
  FrameCount count;
  for (const Suite& suite : plan.suites()) {
    count.frames += suite.size();
    if (std::holds_alternative<BuiltinSuite>(suite.frames)) {
      count.sent += suite.size();
      continue;
    }
    for (const FileFrame& file : std::get<std::vector<FileFrame>>(suite.frames))
      count.sent += file.bytes.has_value();
  }
  return count;
}

double RunSeconds(FrameCount count, std::uint32_t baud, std::size_t ports) {
  // The frames are shared out one at a time: the busiest board runs the
  // larger share.
  const std::size_t boards = ports ? ports : 1;
  // Rounds up: 245 frames on 2 boards give 246 / 2 = 123 for the busiest one.
  const std::size_t share = (count.sent + boards - 1) / boards;
  return static_cast<double>(share) * FrameLineSeconds(baud);
}

std::string DurationText(double seconds) {
  // Rounding to whole seconds comes first, so that 59.6 becomes "1 min 0 s" and never "60 s".
  const long whole = seconds > 0 ? std::lround(seconds) : 0;
  if (whole >= 3600) {
    // 11090 s is 3 h 4 min 50 s: (11090 + 30) / 60 = 185 minutes, shown as "3 h 5 min".
    const long minutes = (whole + 30) / 60;  // to the nearest minute
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
  }
  if (whole >= 60) return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
  return std::to_string(whole) + " s";
}

std::string TimeLeftText(const Progress& p) {
  if (p.done == 0) return "";
  const double per_frame = std::chrono::duration<double>(p.elapsed).count() / p.done;
  // With 10 of 40 frames done in 20 s, the other 30 at 2 s each give "1 min 0 s".
  return DurationText(per_frame * static_cast<double>(p.total - p.done));
}

RunEstimate::RunEstimate(std::string base, std::uint32_t baud, std::size_t ports)
    : base_(std::move(base)), baud_(baud), ports_(ports) {}

// A word that failed is kept with its error as well. The returned reference stays valid while more
// words are added, since a std::map does not move its entries.
const RunEstimate::Counted& RunEstimate::Count(const std::string& suite) {
  const auto known = counted_.find(suite);
  if (known != counted_.end()) return known->second;
  Counted c;
  Plan plan;
  c.ok = AddSuites(suite, std::nullopt, base_, plan, c.error);
  if (c.ok) c.count = CountFrames(plan);
  return counted_.emplace(suite, std::move(c)).first->second;
}

std::string RunEstimate::Text(const std::vector<std::string>& suites) {
  // Cleared first, and again on an error, so that count() and seconds() never show an earlier
  // text's figures or a partial sum.
  count_ = {};
  if (suites.empty()) return "no suite given";
  for (const std::string& suite : suites) {
    const Counted& c = Count(suite);
    if (!c.ok) {
      count_ = {};
      return c.error;
    }
    // Added per word given, so a suite named twice counts twice although it is read once.
    count_.frames += c.count.frames;
    count_.sent += c.count.sent;
  }
  if (count_.frames == 0) return "no frame to run";
  const std::size_t skipped = count_.frames - count_.sent;
  return std::to_string(count_.frames) + (count_.frames == 1 ? " frame" : " frames") +
         (skipped ? " (" + std::to_string(skipped) + " skipped: not frames)" : "") + ", about " +
         DurationText(seconds()) + " at " + std::to_string(baud_) + " baud";
}

}  // namespace brunsvoll::campaign
