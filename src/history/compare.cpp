/*
 * Classifies a frame's current result against its previous one. Compare first reduces both
 * verdicts to failing or not, which settles new, newly failing and fixed frames; only when both
 * sides agree does it look for a drop in SQNR. Separately, it carries the start of an unbroken
 * series of failures from one run to the next.
 */
#include "history/compare.h"

#include <cmath>
#include <limits>

namespace brunsvoll::history {

using campaign::Change;

std::optional<double> SqnrDb(const campaign::FrameResult& r) {
  if (!r.checked) return std::nullopt;
  if (r.noise == 0)
    return r.signal == 0 ? std::nullopt
                         : std::optional<double>(std::numeric_limits<double>::infinity());
  if (r.signal == 0) return -std::numeric_limits<double>::infinity();
  // A signal to noise ratio of 100 gives 20 dB; both zero cases have returned by now, so the
  // logarithm stays finite for positive values.
  return static_cast<double>(10.0L * std::log10(r.signal / r.noise));
}

bool FailingVerdict(const std::string& verdict) {
  using campaign::Verdict;
  for (const Verdict v : {Verdict::kPass, Verdict::kFail, Verdict::kNoAnswer, Verdict::kOutOfRange,
                          Verdict::kSkipped})
    if (verdict == campaign::VerdictText(v)) return campaign::FailsTheRun(v);
  return false;
}

Comparison Compare(const std::optional<Previous>& previous, const campaign::FrameResult& now,
                   const ThisRun& run) {
  Comparison out;
  campaign::SinceLast& s = out.since;
  const bool fails = campaign::FailsTheRun(now.verdict);
  const bool failed = previous && FailingVerdict(previous->verdict);
  if (previous) s.last_label = previous->label;
  if (fails) {
    if (failed && previous->first_failed) {
      out.first_failed = previous->first_failed;
      s.first_failed = previous->first_failed_label;
      s.first_failed_started = previous->first_failed_started;
    } else {
      // The series starts here, also when the previous failure has no stored start;
      // out.first_failed stays empty to say so.
      s.first_failed = run.label;
      s.first_failed_started = run.started;
    }
  }
  if (!previous) {
    s.change = Change::kNewFrame;
  } else if (fails != failed) {
    s.change = fails ? Change::kNewlyFailing : Change::kFixed;
  } else {
    s.change = Change::kSame;
    const std::optional<double> sqnr = SqnrDb(now);
    const char* pass = campaign::VerdictText(campaign::Verdict::kPass);
    // Infinite values are excluded because their difference would be infinite or not a number.
    // Between two passes, 60.0 dB falling to 58.5 is reported as 1.5 down, while 59.5 stays kSame.
    if (now.verdict == campaign::Verdict::kPass && previous->verdict == pass && sqnr &&
        previous->sqnr_db && std::isfinite(*sqnr) && std::isfinite(*previous->sqnr_db) &&
        *previous->sqnr_db - *sqnr >= kSqnrDropDb) {
      s.change = Change::kSqnrDown;
      s.sqnr_down_db = *previous->sqnr_db - *sqnr;
    }
  }
  return out;
}

}  // namespace brunsvoll::history
