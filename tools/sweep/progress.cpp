/*
 * Formats a campaign's progress as a bar or a plain sentence and writes it to stderr; Update picks
 * the form and limits the plain lines' rate, and Finish closes a bar left without a newline.
 */
#include "tools/sweep/progress.h"

#include <cstdio>

#include "campaign/estimate.h"

namespace brunsvoll::sweep {

std::string ProgressBar(const campaign::Progress& p, int width) {
  // Multiplying before dividing keeps the fraction: 120 of 300 at width 30 gives 3600 / 300 = 12.
  // A total of zero shows a full bar.
  const int filled =
      p.total ? static_cast<int>(p.done * static_cast<std::size_t>(width) / p.total) : width;
  // Built by appending (GCC 12 at -O3 warns about "[" + a temporary).
  std::string bar = "[";
  bar.append(static_cast<std::size_t>(filled), '#');
  // Needs done <= total, since a negative difference would become a huge count.
  bar.append(static_cast<std::size_t>(width - filled), '.');
  return bar + "]  " + std::to_string(p.done) + "/" + std::to_string(p.total) + " frames  " +
         std::to_string(p.passed) + " passed  " + std::to_string(p.failed) + " failed  " +
         campaign::TimeLeftText(p) + " left";
}

std::string ProgressLine(const campaign::Progress& p) {
  return "progress: " + std::to_string(p.done) + " of " + std::to_string(p.total) + " frames, " +
         std::to_string(p.passed) + " passed, " + std::to_string(p.failed) + " failed, about " +
         campaign::TimeLeftText(p) + " left";
}

void ProgressDisplay::Update(const campaign::Progress& p) {
  const auto now = std::chrono::steady_clock::now();
  if (terminal_) {
    // The line is cleared to its end, so a shorter text leaves nothing behind.
    std::fprintf(stderr, "\r%s\x1b[K", ProgressBar(p, 30).c_str());
    // Lets Finish skip its newline when no bar was drawn.
    drawn_ = true;
  } else if (p.done == p.total || now - last_ >= std::chrono::seconds(1)) {
    std::fprintf(stderr, "%s\n", ProgressLine(p).c_str());
    last_ = now;
  }
  std::fflush(stderr);
}

void ProgressDisplay::Finish() {
  if (terminal_ && drawn_) std::fputs("\n", stderr);
}

}  // namespace brunsvoll::sweep
