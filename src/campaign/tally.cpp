/*
 * Counts results as they come and turns the counts into the report's lines. RunTally::Take adds
 * each result to the run's totals and its suite's, then puts a frame that did not pass into a
 * group found by verdict and key; the text functions later read those counts without changing
 * them. A group's index stays good once given out, since groups are only appended and Ranked sorts
 * indexes instead. VerdictLine takes its PASS from StatusOf, so the line and the exit status
 * agree.
 */
#include "campaign/tally.h"

#include <algorithm>

#include "campaign/text.h"

namespace brunsvoll::campaign {
namespace {

std::string N(std::size_t n) { return std::to_string(n); }

std::string Frames(std::size_t n) { return N(n) + (n == 1 ? " frame" : " frames"); }

// What the frames of one group share, beside their verdict.
std::string KeyOf(const FrameResult& r) {
  switch (r.verdict) {
    case Verdict::kFail:
      return r.fault.empty() ? "unknown" : r.fault;
    case Verdict::kNoAnswer:
      return "no answer";
    case Verdict::kSkipped:
      return "not sent";
    case Verdict::kOutOfRange:
      return "out of range; fault: " + (r.fault.empty() ? std::string("unknown") : r.fault);
    case Verdict::kPass:
      break;
  }
  return "";
}

// The verdict's place in the report.
int Rank(Verdict v) {
  switch (v) {
    case Verdict::kFail:
      return 0;
    case Verdict::kNoAnswer:
      return 1;
    case Verdict::kSkipped:
      return 2;
    case Verdict::kOutOfRange:
      return 3;
    case Verdict::kPass:
      break;
  }
  return 4;
}

void Count(DiagnosisGroup& g, const FrameResult& r) {
  // The count before the increment decides: the first 8 frames leave their names, the ninth and
  // later are only counted, which bounds the memory.
  if (g.frames++ < kGroupNames) g.first.push_back({r.index, r.name});
}

// "a, b and 3 more" of names.
std::string Joined(const std::vector<FrameRef>& first, std::size_t frames) {
  std::string text;
  for (const FrameRef& f : first) text += (text.empty() ? "" : ", ") + EscapedName(f.name);
  // Count raises frames with every name it stores, so the subtraction cannot go below zero; 81
  // frames with 8 names kept give "and 73 more".
  if (frames > first.size()) text += " and " + N(frames - first.size()) + " more";
  return text;
}

}  // namespace

void Tally(Totals& t, const FrameResult& r) {
  t.frames++;
  if (!r.sent.empty()) t.sent++;
  t.seconds += r.seconds;
  switch (r.verdict) {
    case Verdict::kPass:
      t.passed++;
      break;
    case Verdict::kFail:
      t.failed++;
      break;
    case Verdict::kNoAnswer:
      t.no_answer++;
      break;
    case Verdict::kOutOfRange:
      t.out_of_range++;
      break;
    case Verdict::kSkipped:
      t.skipped++;
      break;
  }
}

std::string CountsText(const Totals& t) {
  return N(t.frames) + " frames, " + N(t.passed) + " passed, " + N(t.failed) + " failed, " +
         N(t.no_answer) + " no answer, " + N(t.out_of_range) + " out of range, " + N(t.skipped) +
         " skipped";
}

std::string TotalsLine(const Totals& t) { return "totals: " + CountsText(t); }

CampaignStatus StatusOf(const Totals& t, const RunSummary& run) {
  // A run that judged no frame is no pass (a replay of a report that kept
  // none, a campaign whose frames were none of them sent): nothing says the
  // board is right. A frame meant to run and not sent (SKIPPED) is no pass
  // either.
  const bool failed = t.frames == 0 || t.sent == 0 || t.failed > 0 || t.no_answer > 0 ||
                      t.skipped > 0 || run.stopped;
  return failed ? CampaignStatus::kFailed : CampaignStatus::kPassed;
}

std::string VerdictLine(const Totals& t, const RunSummary& run) {
  const std::string stopped =
      run.stopped ? "; stopped by the user after " + N(run.done) + " of " + Frames(run.total) : "";
  if (t.frames == 0) return "FAIL: no frame was judged" + stopped;
  if (NoFrameSent(t)) return std::string("FAIL: ") + kNoFrameSent + " (" + Frames(t.frames) + ")";
  const std::string out_of_range =
      t.out_of_range ? ", " + N(t.out_of_range) + " out of range (not judged)" : "";
  // StatusOf gives a stopped run no pass, so this line needs no word of the stop.
  if (StatusOf(t, run) == CampaignStatus::kPassed)
    return "PASS: " + N(t.passed) + " of " + Frames(t.frames) + " passed" + out_of_range;
  const std::size_t bad = t.failed + t.no_answer + t.skipped;
  // With frames judged and sent, no bad frame leaves the stop as the only reason to fail: 120
  // passes from a plan of 337 give "FAIL: 120 of 120 frames passed; stopped by the user after 120
  // of 337 frames".
  if (bad == 0) return "FAIL: " + N(t.passed) + " of " + Frames(t.frames) + " passed" + stopped;
  std::string parts;
  for (const auto& [n, what] : {std::pair{t.failed, "failed"}, std::pair{t.no_answer, "no answer"},
                                std::pair{t.skipped, "not sent"}})
    if (n) parts += (parts.empty() ? "" : ", ") + N(n) + " " + what;
  return "FAIL: " + N(bad) + " of " + Frames(t.frames) + " did not pass (" + parts + ")" +
         out_of_range + stopped;
}

// suites_ is sized from the member because the parameter has been moved from by then; this relies
// on suite_names_ being declared before suites_ in the class.
RunTally::RunTally(std::vector<std::string> suites)
    : suite_names_(std::move(suites)), suites_(suite_names_.size()) {}

RunTally::Place RunTally::Take(const FrameResult& r) {
  Tally(totals_, r);
  // A suite index beyond the names given grows both vectors together, the new names empty, so that
  // one index stays valid in both.
  if (r.suite >= suites_.size()) {
    suites_.resize(r.suite + 1);
    suite_names_.resize(r.suite + 1);
  }
  Tally(suites_[r.suite], r);
  if (r.checked && r.out_of_range) ++out_of_range_;
  if (r.sqnr_says_nothing) Count(sqnr_says_nothing_, r);
  if (r.verdict == Verdict::kPass) return {};
  std::string key = KeyOf(r);
  // Captures key by reference, so the second search below, made after key has become kOtherFaults,
  // looks for that group.
  const auto same = [&](const DiagnosisGroup& g) { return g.verdict == r.verdict && g.key == key; };
  auto found = std::find_if(groups_.begin(), groups_.end(), same);
  if (found == groups_.end()) {
    const auto kinds = std::count_if(groups_.begin(), groups_.end(), [&](const DiagnosisGroup& g) {
      return g.verdict == r.verdict;
    });
    // The limit is per verdict: once FAIL has 100 groups, a further kind of fault goes to
    // kOtherFaults, which is itself made on first need, so a verdict holds at most 101 groups.
    if (static_cast<std::size_t>(kinds) >= kMaxGroups) {
      key = kOtherFaults;
      found = std::find_if(groups_.begin(), groups_.end(), same);
    }
  }
  if (found == groups_.end()) {
    DiagnosisGroup group;
    group.verdict = r.verdict;
    group.key = key;
    groups_.push_back(std::move(group));
    // push_back may move the groups and invalidate found, so it is set again.
    found = groups_.end() - 1;
  }
  // Taken before Count raises frames, so that the group's first frame gets member 0.
  const Place place{static_cast<std::size_t>(found - groups_.begin()), found->frames};
  Count(*found, r);
  // lost_input rises only for a frame that has such a line, and the first 8 of them keep it.
  if (std::string lost = InputLostLine(r); !lost.empty() && found->lost_input++ < kGroupNames)
    found->first_lost.push_back({{r.index, r.name}, std::move(lost)});
  return place;
}

std::vector<std::size_t> RunTally::Ranked() const {
  std::vector<std::size_t> order(groups_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Groups of equal rank and count stay in the order of their first frames, because the sort is
  // stable and starts from ascending indexes.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const DiagnosisGroup &x = groups_[a], &y = groups_[b];
    if (Rank(x.verdict) != Rank(y.verdict)) return Rank(x.verdict) < Rank(y.verdict);
    return x.frames > y.frames;
  });
  return order;
}

std::string GroupHead(const DiagnosisGroup& g) {
  return std::string(VerdictText(g.verdict)) + "  " + Frames(g.frames) + "  " + g.key;
}

std::string GroupNames(const DiagnosisGroup& g) { return Joined(g.first, g.frames); }

std::string SqnrSaysNothingLine(const RunTally& t) {
  if (t.sqnr_says_nothing() == 0) return "";
  const std::size_t n = t.sqnr_says_nothing();
  return Frames(n) + (n == 1 ? " has" : " have") +
         " an SQNR that says nothing of the board: the exact transform is below the resolution "
         "of the fixed-point transform, whose reference FFT reaches 0 dB or less there (" +
         Joined(t.first_sqnr_says_nothing(), n) + ")";
}

std::vector<std::string> TallyLines(const RunTally& t) {
  std::vector<std::string> lines;
  // Suites without a result so far get no line.
  for (std::size_t s = 0; s < t.suites().size(); ++s)
    if (t.suites()[s].frames > 0)
      lines.push_back("suite " + EscapedName(t.suite_names()[s]) + ": " +
                      CountsText(t.suites()[s]));
  for (const std::size_t g : t.Ranked())
    lines.push_back("diagnosis " + GroupHead(t.groups()[g]) + "  (" + GroupNames(t.groups()[g]) +
                    ")");
  if (const std::string note = SqnrSaysNothingLine(t); !note.empty()) lines.push_back(note);
  return lines;
}

}  // namespace brunsvoll::campaign
