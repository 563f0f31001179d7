/*
 * Puts a frame's comparison with the history into the words the reports show, and sums such
 * comparisons into one line for the run. The text functions read only the record they are given,
 * while ChangeCounts::Count must have seen the run's frames before SinceLastLine prints the
 * counts.
 */
#include "campaign/since_last.h"

#include "campaign/text.h"

namespace brunsvoll::campaign {
namespace {

std::string FirstFailed(const SinceLast& s) { return s.first_failed; }

std::string Counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// ChangeText fits the text pointer as it is; the extern declaration in the header gives this const
// array external linkage, which it would not have by itself.
const HistoryColumn kHistoryColumns[2] = {
    {"since_last", "since last", ChangeText},
    {"first_failed", "first failed", FirstFailed},
};

std::string ChangeText(const SinceLast& s) {
  switch (s.change) {
    case Change::kNotKept:
      return "";
    case Change::kNewFrame:
      return "new frame";
    case Change::kSame:
      return "same";
    case Change::kNewlyFailing:
      return "newly failing";
    case Change::kFixed:
      return "fixed";
    case Change::kSqnrDown:
      return "SQNR down " + Decimal(s.sqnr_down_db, 1) + " dB";
  }
  return "";
}

std::string FailingSinceText(const SinceLast& s) {
  // An empty first_failed means the frame does not fail now, so a fixed frame gives no text here.
  if (s.change == Change::kNotKept || s.first_failed.empty()) return "";
  if (s.change == Change::kNewlyFailing) return "newly failing since " + s.last_label;
  return "failing since " + s.first_failed;
}

void ChangeCounts::Count(const SinceLast& s) {
  switch (s.change) {
    case Change::kNewlyFailing:
      ++newly_failing;
      break;
    case Change::kFixed:
      ++fixed;
      break;
    case Change::kNewFrame:
      ++new_frames;
      break;
    case Change::kSqnrDown:
      ++sqnr_down;
      break;
    // Neither raises a counter, so the four counts can add up to less than the run's frames.
    case Change::kNotKept:
    case Change::kSame:
      break;
  }
}

std::string SinceLastLine(const ChangeCounts& c, const HistoryOutline& h) {
  if (!h.last)
    return "since the last run: none in the history " + EscapedName(h.file) + "; " +
           Counted(c.new_frames, "new frame", "new frames");
  return "since the last run (" + EscapedName(h.last->label) + ", " + h.last->started +
         "): " + std::to_string(c.newly_failing) + " newly failing, " + std::to_string(c.fixed) +
         " fixed, " + Counted(c.new_frames, "new frame", "new frames") + ", " +
         std::to_string(c.sqnr_down) + " with SQNR down by 1 dB or more";
}

}  // namespace brunsvoll::campaign
