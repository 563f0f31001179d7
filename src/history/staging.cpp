/*
 * Collects a run's results in a temporary SQLite table and copies them into the history at the
 * end. Keep turns each result into a Row and gathers rows in memory, and Flush writes them out as
 * one transaction. Median and CopyInto see only the table, so Flush has to come before them. Texts
 * are staged in full and exchanged for their numbers in texts during the copy.
 */
#include "history/staging.h"

#include "history/compare.h"

namespace brunsvoll::history {
namespace {

constexpr std::size_t kBatch = 256;

// Made before the statement that writes into it is prepared.
Database& WithTable(Database& db) {
  db.Exec(R"sql(
PRAGMA temp_store = FILE;
CREATE TEMP TABLE IF NOT EXISTS staged(
  position INTEGER PRIMARY KEY,
  frame TEXT NOT NULL,
  suite TEXT NOT NULL,
  verdict TEXT NOT NULL,
  fails INTEGER NOT NULL,
  max_error REAL,
  sqnr_db REAL,
  bit_exact INTEGER,
  diagnosis TEXT NOT NULL,
  first_failed INTEGER,
  tolerance INTEGER NOT NULL,
  port TEXT,
  input_lost INTEGER
);
DELETE FROM staged;
)sql");
  return db;
}

// A second result for the same position replaces the first.
constexpr char kInsert[] =
    "INSERT OR REPLACE INTO staged VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";

// Averages the middle one or two values. Four values give LIMIT 2 OFFSET 1, the second and third;
// five give LIMIT 1 OFFSET 2, the third. The bounds leave out infinities and nulls, and with no
// values left avg gives null.
constexpr char kMedian[] = R"sql(
WITH judged AS (SELECT sqnr_db FROM staged WHERE verdict IN ('PASS', 'FAIL')
                AND sqnr_db > -1e308 AND sqnr_db < 1e308)
SELECT avg(sqnr_db) FROM (SELECT sqnr_db FROM judged ORDER BY sqnr_db
  LIMIT 2 - (SELECT count(*) FROM judged) % 2 OFFSET (SELECT (count(*) - 1) / 2 FROM judged))
)sql";

// UNION removes duplicates within the run, and OR IGNORE passes over texts that earlier runs
// already stored.
constexpr char kCopyTexts[] = R"sql(
INSERT OR IGNORE INTO texts(text)
SELECT frame FROM staged UNION SELECT suite FROM staged UNION SELECT verdict FROM staged
UNION SELECT diagnosis FROM staged UNION SELECT port FROM staged WHERE port IS NOT NULL
)sql";

// A failure without an earlier start gets this run's id, known only now. In run 7, a failing row
// with first_failed 4 stores 4, one without stores 7, and a row that does not fail stores null. A
// null port matches no text and stays null.
constexpr char kCopyRows[] = R"sql(
INSERT INTO result_rows(run, position, frame, suite, verdict, max_error, sqnr_db, bit_exact,
                        diagnosis, first_failed, tolerance, port, input_lost)
SELECT ?1, s.position, (SELECT id FROM texts WHERE text = s.frame),
       (SELECT id FROM texts WHERE text = s.suite), (SELECT id FROM texts WHERE text = s.verdict),
       s.max_error, s.sqnr_db, s.bit_exact, (SELECT id FROM texts WHERE text = s.diagnosis),
       CASE WHEN s.fails THEN coalesce(s.first_failed, ?1) END, s.tolerance,
       (SELECT id FROM texts WHERE text = s.port), s.input_lost
FROM staged s ORDER BY s.position
)sql";

}  // namespace

Staging::Staging(Database& db) : db_(db), insert_(WithTable(db), kInsert) {
  batch_.reserve(kBatch);
}

Staging::~Staging() = default;

void Staging::Keep(const campaign::FrameResult& r, const std::string& suite,
                   const std::optional<std::int64_t>& first_failed) {
  // The values follow the member order of Row. An error bound to an unchecked result would be
  // meaningless, so max_error is then null; bit_exact and input_lost start as nothing and are
  // filled in below.
  Row row{static_cast<std::int64_t>(r.index),
          r.name,
          suite,
          campaign::VerdictText(r.verdict),
          campaign::FailsTheRun(r.verdict),
          r.checked ? std::optional<double>(static_cast<double>(r.max_error)) : std::nullopt,
          SqnrDb(r),
          std::nullopt,
          r.diagnosis,
          first_failed,
          r.tolerance,
          r.port.empty() ? std::nullopt : std::optional<std::string>(r.port),
          std::nullopt};
  // Three outcomes are kept apart: null when not computed, 1 for exact, 0 otherwise.
  if (r.exactness != campaign::BitExact::kNotComputed)
    row.bit_exact = r.exactness == campaign::BitExact::kYes;
  if (r.input_lost) row.input_lost = static_cast<std::int64_t>(*r.input_lost);
  batch_.push_back(std::move(row));
  // With 1000 results, three batches of 256 are written on the way and the last 232 wait for the
  // Flush in Recorder's Record.
  if (batch_.size() >= kBatch) Flush();
}

void Staging::Flush() {
  if (batch_.empty()) return;
  // Only the temporary table is written: the history itself stays unlocked.
  db_.Exec("BEGIN");
  try {
    for (const Row& row : batch_) {
      insert_.Bind(1, row.position)
          .Bind(2, row.frame)
          .Bind(3, row.suite)
          .Bind(4, row.verdict)
          .Bind(5, std::int64_t{row.fails})
          .Bind(6, row.max_error)
          .Bind(7, row.sqnr_db)
          .Bind(8, row.bit_exact)
          .Bind(9, row.diagnosis)
          .Bind(10, row.first_failed)
          .Bind(11, row.tolerance)
          .Bind(12, row.port)
          .Bind(13, row.input_lost);
      insert_.Run();
    }
    db_.Exec("COMMIT");
  } catch (...) {
    // A failing ROLLBACK is swallowed so that the caller gets the error that caused it.
    try {
      db_.Exec("ROLLBACK");
    } catch (const SqliteError&) {
    }
    throw;
  }
  // Reached only after COMMIT, so a batch that failed stays in memory. Writing it again would
  // replace rows by position, not double them.
  batch_.clear();
}

std::optional<double> Staging::Median() {
  Statement median(db_, kMedian);
  return median.Step() ? median.OptReal(0) : std::nullopt;
}

void Staging::CopyInto(std::int64_t run) {
  // The texts go in first: the row copy looks up their ids, and a missing one would give null in a
  // NOT NULL column.
  db_.Exec(kCopyTexts);
  Statement copy(db_, kCopyRows);
  copy.Bind(1, run).Run();
}

}  // namespace brunsvoll::history
