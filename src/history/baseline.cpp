/*
 * Walks two ordered lists side by side: the frames of the current run, passed to Find by rising
 * position, and the stored rows of the last finished run, loaded into chunk_ by Refill. When both
 * agree on position and frame name the answer is already in memory; otherwise Indexed queries the
 * database for that one frame. at_ and next_ move only forward through the stored rows, so
 * positions passed to Find must not go back.
 */
#include "history/baseline.h"

#include "history/reader.h"

namespace brunsvoll::history {
namespace {

constexpr std::int64_t kChunkRows = 512;

// The last run's rows from a position on, in order.
constexpr char kChunk[] = R"sql(
SELECT r.position, f.text, v.text, r.sqnr_db, r.first_failed, ff.label, ff.started
FROM result_rows r
JOIN texts f ON f.id = r.frame
JOIN texts v ON v.id = r.verdict
LEFT JOIN runs ff ON ff.id = r.first_failed
WHERE r.run = ?1 AND r.position >= ?2
ORDER BY r.position LIMIT ?3
)sql";

// The frame's result in the latest finished run up to the baseline.
constexpr char kLookup[] = R"sql(
SELECT u.id, u.label, v.text, r.sqnr_db, r.first_failed, ff.label, ff.started
FROM texts f
JOIN result_rows r ON r.frame = f.id
JOIN runs u ON u.id = r.run
JOIN texts v ON v.id = r.verdict
LEFT JOIN runs ff ON ff.id = r.first_failed
WHERE f.text = ?1 AND r.run <= ?2 AND u.finished = 1
ORDER BY r.run DESC LIMIT 1
)sql";

}  // namespace

Baseline::Baseline(Database& db, std::int64_t up_to)
    : up_to_(up_to), last_(LastFinished(db, up_to)) {
  // With no finished run the walk counts as exhausted from the start, which keeps Find from
  // calling Refill, where last_ is dereferenced.
  exhausted_ = !last_;
  chunk_query_ = std::make_unique<Statement>(db, kChunk);
  lookup_ = std::make_unique<Statement>(db, kLookup);
}

Baseline::~Baseline() = default;

void Baseline::Refill(std::int64_t from) {
  Statement& s = *chunk_query_;
  s.Bind(1, last_->id).Bind(2, from).Bind(3, kChunkRows);
  chunk_.clear();
  at_ = 0;
  while (s.Step())
    chunk_.push_back({s.Int(0), s.Text(1),
                      Previous{last_->id, last_->label, s.Text(2), s.OptReal(3), s.OptInt(4),
                               s.Text(5), s.Text(6)}});
  s.Reset();
  // A chunk shorter than kChunkRows proves the run has no further rows. A run of exactly 512 rows
  // needs a second, empty query to show this.
  exhausted_ = static_cast<std::int64_t>(chunk_.size()) < kChunkRows;
  if (!chunk_.empty()) next_ = chunk_.back().position + 1;
}

std::optional<Previous> Baseline::Indexed(const std::string& frame) {
  if (!last_) return std::nullopt;  // no finished run at all
  Statement& s = *lookup_;
  s.Bind(1, frame).Bind(2, up_to_);
  std::optional<Previous> p;
  if (s.Step())
    p = Previous{s.Int(0), s.Text(1), s.Text(2), s.OptReal(3), s.OptInt(4), s.Text(5), s.Text(6)};
  s.Reset();
  return p;
}

std::optional<Previous> Baseline::Find(std::int64_t position, const std::string& frame) {
  for (;;) {
    while (at_ < chunk_.size() && chunk_[at_].position < position) ++at_;
    if (at_ < chunk_.size() || exhausted_) break;
    // Starting at the larger value skips rows no later call can ask for: after a chunk ending at
    // position 511, a request for 600 loads from 600, not 512.
    Refill(std::max(position, next_));
  }
  // The last run has the frame at its place: that is its latest result.
  if (at_ < chunk_.size() && chunk_[at_].position == position && chunk_[at_].frame == frame)
    return chunk_[at_].previous;
  return Indexed(frame);
}

}  // namespace brunsvoll::history
