// brunsvoll-sweep's progress on standard error: a bar redrawn in place on a
// terminal, plain lines (at most one a second, and the last) otherwise.
#pragma once

#include <chrono>
#include <string>

#include "campaign/runner.h"

namespace brunsvoll::sweep {

// "[#######.............]  120/300 frames  118 passed  2 failed  2 min 24 s left"
std::string ProgressBar(const campaign::Progress& p, int width);
// "progress: 120 of 300 frames, 118 passed, 2 failed, about 2 min 24 s left"
std::string ProgressLine(const campaign::Progress& p);

class ProgressDisplay {
 public:
  explicit ProgressDisplay(bool terminal) : terminal_(terminal) {}
  void Update(const campaign::Progress& p);
  // Ends the bar's line on a terminal.
  void Finish();

 private:
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace brunsvoll::sweep
