// What changed for a frame since the last run: its result now against its
// result in the latest finished run of the history that has it. Plain
// numbers and names in, the campaign's SinceLast out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "campaign/result.h"

namespace brunsvoll::history {

// SQNR down by this much or more (in dB) is named.
inline constexpr double kSqnrDropDb = 1.0;

// The frame's result in the run compared with.
struct Previous {
  std::int64_t run = 0;
  std::string label;
  std::string verdict;  // "PASS", "FAIL", ...
  std::optional<double> sqnr_db;
  // When it failed: the first run of its failures then.
  std::optional<std::int64_t> first_failed;
  std::string first_failed_label;
  std::string first_failed_started;
};

// This run, as a failure that starts here names it.
struct ThisRun {
  std::string label;
  std::string started;
};

struct Comparison {
  campaign::SinceLast since;
  // For a failing frame: the run its failures started in, or nothing when
  // they start with this run.
  std::optional<std::int64_t> first_failed;
};

Comparison Compare(const std::optional<Previous>& previous, const campaign::FrameResult& now,
                   const ThisRun& run);

// The frame's SQNR in dB as a number: +inf without noise, -inf without
// signal, nothing when undefined (neither) or not checked.
std::optional<double> SqnrDb(const campaign::FrameResult& result);

// Whether a verdict's text ("FAIL", "NO ANSWER", "SKIPPED") fails the run, as
// FailsTheRun says of the verdict.
bool FailingVerdict(const std::string& verdict);

}  // namespace brunsvoll::history
