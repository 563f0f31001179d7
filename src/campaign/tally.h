// What a run came to, counted as its results come: the totals, the totals of
// each suite, and the tally of the diagnoses, which puts the frames that did
// not pass into groups of one verdict and one fault (81 frames FAIL by
// "flip-bit: bit 12 of bin 37's imaginary word"). The report's summary, its
// page and the results window say the same from here.
//
// The memory does not grow with the number of frames: a group holds its
// count and its first few frames' names, and there are at most kMaxGroups
// groups of faults for each verdict (frames of further faults are counted in
// one more group, kOtherFaults).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "campaign/result.h"
#include "campaign/runner.h"

namespace brunsvoll::campaign {

struct Totals {
  std::size_t frames = 0, passed = 0, failed = 0, no_answer = 0, out_of_range = 0, skipped = 0;
  std::size_t sent = 0;  // frames whose bytes went to a port (or were replayed)
  double seconds = 0;
};
// What the report, standard output and the window say of a run whose frames
// were none of them sent: nothing was judged, and the run fails. (A run with
// no result at all says why instead: stopped, or a replay of no frame.)
inline constexpr char kNoFrameSent[] = "no frame was sent";
inline bool NoFrameSent(const Totals& totals) { return totals.frames > 0 && totals.sent == 0; }
// Counts one result into the totals.
void Tally(Totals& totals, const FrameResult& result);
// "12 frames, 10 passed, 1 failed, 1 no answer, 0 out of range, 0 skipped"
std::string CountsText(const Totals& totals);
// "totals: " and the counts.
std::string TotalsLine(const Totals& totals);

// The exit status brunsvoll-sweep gives.
enum class CampaignStatus { kPassed = 0, kFailed = 1, kNotRun = 2 };
// The status of a finished run: failed when any frame failed, got no answer
// or was not sent (SKIPPED), when the run was stopped before its end, or
// when it judged no frame at all (none sent, or a replay of none).
CampaignStatus StatusOf(const Totals& totals, const RunSummary& run);

// The run's verdict in one line: "PASS: 332 of 337 frames passed, 5 out of
// range (not judged)", "FAIL: 81 of 337 frames did not pass (80 failed, 1
// no answer)", with "; stopped by the user after 120 of 337 frames" when it
// was stopped, or "FAIL: no frame was sent".
std::string VerdictLine(const Totals& totals, const RunSummary& run);

// A frame by its place in the campaign and its name.
struct FrameRef {
  std::size_t index = 0;
  std::string name;
};

// The frames of one verdict and one fault.
struct DiagnosisGroup {
  Verdict verdict = Verdict::kFail;
  // What they share: for FAIL the frame's fault ("flip-bit: bit 12 of bin
  // 37's imaginary word", "unknown", kHighBitsFault, "none"), for OUT OF
  // RANGE "out of range; fault: " and it, "no answer", "not sent", or
  // kOtherFaults.
  std::string key;
  std::size_t frames = 0;
  std::vector<FrameRef> first;  // the first kGroupNames frames, in the campaign's order
  // Those whose answer lost input on the port (InputLostLine), and the first
  // kGroupNames of them with that line.
  std::size_t lost_input = 0;
  std::vector<std::pair<FrameRef, std::string>> first_lost;
};

inline constexpr std::size_t kGroupNames = 8;
inline constexpr std::size_t kMaxGroups = 100;
inline constexpr char kOtherFaults[] = "other faults (more kinds than the report tells apart)";

class RunTally {
 public:
  explicit RunTally(std::vector<std::string> suites = {});

  // Where a result went: its group (kNoGroup for a PASS) and its place in
  // it, 0 for the group's first frame.
  static constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);
  struct Place {
    std::size_t group = kNoGroup;
    std::size_t member = 0;
  };
  // Counts one result.
  Place Take(const FrameResult& result);

  const Totals& totals() const { return totals_; }
  // The suites' names and totals, by the suite's index.
  const std::vector<std::string>& suite_names() const { return suite_names_; }
  const std::vector<Totals>& suites() const { return suites_; }
  // The groups in the order their first frames came.
  const std::vector<DiagnosisGroup>& groups() const { return groups_; }
  // Their indexes as the report shows them: FAIL, NO ANSWER, SKIPPED, OUT
  // OF RANGE; within a verdict the groups of more frames first, then the
  // earlier.
  std::vector<std::size_t> Ranked() const;
  // The frames whose SQNR says nothing of the board (their exact transform
  // is below the fixed-point transform's resolution), and the first few.
  std::size_t sqnr_says_nothing() const { return sqnr_says_nothing_.frames; }
  const std::vector<FrameRef>& first_sqnr_says_nothing() const { return sqnr_says_nothing_.first; }
  // The frames judged whose exact transform leaves the 18-bit range at a
  // bin, whatever their verdict.
  std::size_t out_of_range() const { return out_of_range_; }

 private:
  std::vector<std::string> suite_names_;
  Totals totals_;
  std::vector<Totals> suites_;
  std::vector<DiagnosisGroup> groups_;
  DiagnosisGroup sqnr_says_nothing_;
  std::size_t out_of_range_ = 0;
};

// "FAIL  81 frames  flip-bit: bit 12 of bin 37's imaginary word": a group's
// verdict, count and key.
std::string GroupHead(const DiagnosisGroup& group);
// "impulse-0-1, impulse-0-16, ... and 73 more": its first frames' names.
std::string GroupNames(const DiagnosisGroup& group);
// The lines of the tally for the summary and the window: one a suite
// ("suite impulses: 65 frames, 65 passed, ..."), one a group ("diagnosis
// FAIL  81 frames  flip-bit: ...  (impulse-0-1, ...)"), and the frames
// below the resolution, when any.
std::vector<std::string> TallyLines(const RunTally& tally);
// "7 frames have an SQNR that says nothing of the board: ..." ("" when
// none).
std::string SqnrSaysNothingLine(const RunTally& tally);

}  // namespace brunsvoll::campaign
