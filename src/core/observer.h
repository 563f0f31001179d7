// Sees what the handlers show: each line appended to the log and each message
// put in the status line, the moment it happens. The batch driver prints
// them; tests record them.
#pragma once

#include <string_view>

namespace brunsvoll {

// How a campaign of "Run campaign..." ended: every frame passed; a frame
// failed or got no answer, or the campaign was stopped; or it could not be
// run at all (the "Campaign not run" box).
enum class CampaignEnd { kPassed, kFailed, kNotRun };

class Observer {
 public:
  virtual ~Observer() = default;
  virtual void LogLine(std::string_view line) = 0;
  virtual void Status(std::string_view text) = 0;
  // The verdict of a check of the board's answer: passed or not, and its
  // one-line text ("PASS max error ...", "FAIL ...").
  virtual void Verdict(bool /*pass*/, std::string_view /*text*/) {}
  // After the verdict of a check that compared: whether the answer is the
  // reference fixed-point FFT bit for bit ("yes", "no: ..."), and which fault
  // reproduces it ("none", "NAMES: the answer is the reference with: ...").
  virtual void Diagnosis(std::string_view /*exact*/, std::string_view /*fault*/) {}
  // The end of a campaign that was started (its dialog answered OK).
  virtual void Campaign(CampaignEnd /*end*/) {}
};

}  // namespace brunsvoll
