#include "history/recorder.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "history/compare.h"
#include "history/file_check.h"
#include "history/reader.h"
#include "history/schema.h"

namespace brunsvoll::history {
namespace {

using Clock = std::chrono::steady_clock;

// Runs of the history the report charts.
constexpr std::size_t kChartedRuns = 30;
// Tries of the closing transaction while another program holds the file
// beyond the busy time-out.
constexpr int kCommitAttempts = 5;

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

// The run's results until it is recorded: a temporary table, in a file of
// its own that the history's locks do not cover.
constexpr char kStaging[] = R"sql(
PRAGMA temp_store = FILE;
CREATE TEMP TABLE staged(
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
)sql";

constexpr char kStage[] =
    "INSERT OR REPLACE INTO staged VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";

// The median SQNR of the frames judged (passed or failed) with a finite one.
constexpr char kMedian[] = R"sql(
WITH judged AS (SELECT sqnr_db FROM staged WHERE verdict IN ('PASS', 'FAIL')
                AND sqnr_db > -1e308 AND sqnr_db < 1e308)
SELECT avg(sqnr_db) FROM (SELECT sqnr_db FROM judged ORDER BY sqnr_db
  LIMIT 2 - (SELECT count(*) FROM judged) % 2 OFFSET (SELECT (count(*) - 1) / 2 FROM judged))
)sql";

constexpr char kInsertRun[] = R"sql(
INSERT INTO runs(started, label, host, ports, frames, passed, failed, no_answer, out_of_range,
                 skipped, finished, suites, bit_exact, sqnr_median, seconds, replayed, program)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)
)sql";

constexpr char kCopyTexts[] = R"sql(
INSERT OR IGNORE INTO texts(text)
SELECT frame FROM staged UNION SELECT suite FROM staged UNION SELECT verdict FROM staged
UNION SELECT diagnosis FROM staged UNION SELECT port FROM staged WHERE port IS NOT NULL
)sql";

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

std::string UtcNow(std::time_t when) {
  std::tm tm{};
  gmtime_r(&when, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

std::string DefaultLabel(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

struct Recorder::State {
  State(const std::string& file, Database::Mode mode) : path(file), db(file, mode) {}

  std::string path;
  Database db;
  RunFacts facts;
  ThisRun run;
  Clock::time_point start = Clock::now();
  std::int64_t baseline = 0;  // runs up to this id are compared with
  std::optional<campaign::RunPoint> last;
  std::vector<std::string> suites;
  std::unique_ptr<Statement> lookup, stage;
  std::string failure;  // the first failure while noting; the run is then not recorded

  std::optional<Previous> Lookup(const std::string& frame) {
    Statement& s = *lookup;
    s.Bind(1, frame).Bind(2, baseline);
    std::optional<Previous> p;
    if (s.Step())
      p = Previous{s.Int(0), s.Text(1), s.Text(2), s.OptReal(3), s.OptInt(4), s.Text(5), s.Text(6)};
    s.Reset();
    return p;
  }

  void Stage(const campaign::FrameResult& r, const std::optional<std::int64_t>& first_failed) {
    Statement& s = *stage;
    if (r.exactness == campaign::BitExact::kNotComputed)
      s.Bind(8, std::nullopt);
    else
      s.Bind(8, std::int64_t{r.exactness == campaign::BitExact::kYes});
    s.Bind(1, static_cast<std::int64_t>(r.index))
        .Bind(2, r.name)
        .Bind(3, r.suite < suites.size() ? suites[r.suite] : std::string())
        .Bind(4, std::string_view(campaign::VerdictText(r.verdict)))
        .Bind(5, std::int64_t{campaign::FailsTheRun(r.verdict)})
        .Bind(6, r.checked ? std::optional<double>(static_cast<double>(r.max_error)) : std::nullopt)
        .Bind(7, SqnrDb(r))
        .Bind(9, r.diagnosis)
        .Bind(10, first_failed)
        .Bind(11, std::int64_t{r.tolerance})
        .Bind(12, r.port.empty() ? std::optional<std::string>() : r.port)
        .Bind(13, r.input_lost
                      ? std::optional<std::int64_t>(static_cast<std::int64_t>(*r.input_lost))
                      : std::nullopt);
    s.Run();
  }

  std::int64_t Record(const campaign::Totals& t, const campaign::RunSummary& summary) {
    Statement median(db, kMedian);
    const std::optional<double> sqnr_median = median.Step() ? median.OptReal(0) : std::nullopt;
    median.Reset();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (int attempt = 1;; ++attempt) {
      try {
        WriteTransaction transaction(db);
        Statement insert(db, kInsertRun);
        insert.Bind(1, run.started).Bind(2, run.label).Bind(3, HostName()).Bind(4, facts.ports);
        const std::size_t counts[] = {t.frames,    t.passed,       t.failed,
                                      t.no_answer, t.out_of_range, t.skipped};
        for (int i = 0; i < 6; ++i) insert.Bind(5 + i, static_cast<std::int64_t>(counts[i]));
        insert.Bind(11, std::int64_t{!summary.stopped})
            .Bind(12, Joined(suites))
            .Bind(13, std::int64_t{facts.bit_exact})
            .Bind(14, sqnr_median)
            .Bind(15, seconds)
            .Bind(16, facts.replayed.empty() ? std::optional<std::string>() : facts.replayed)
            .Bind(17, facts.program);
        insert.Run();
        const std::int64_t id = db.LastInsert();
        db.Exec(kCopyTexts);
        Statement copy(db, kCopyRows);
        copy.Bind(1, id).Run();
        transaction.Commit();
        return id;
      } catch (const SqliteError& e) {
        if (!e.busy() || attempt == kCommitAttempts) throw;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
    }
  }
};

Recorder::Recorder(std::unique_ptr<State> state) : s_(std::move(state)) {}
Recorder::~Recorder() = default;

const std::string& Recorder::label() const { return s_->run.label; }

std::unique_ptr<Recorder> Recorder::Open(const std::string& path, RunFacts facts,
                                         std::string& error) {
  const PathCheck check = CheckHistoryPath(path, true);
  if (!check.state) {
    error = "cannot use the history " + path + ": " + check.reason;
    return nullptr;
  }
  try {
    auto s =
        std::make_unique<State>(path, *check.state == FileState::kMissing ? Database::Mode::kCreate
                                                                          : Database::Mode::kWrite);
    if (*check.state == FileState::kHistory) {
      CheckSchema(s->db);
    } else {
      // A new history is kept in WAL mode where the file system allows it
      // (the mode stays as it is elsewhere), so that readers never wait.
      s->db.Exec("PRAGMA journal_mode = WAL");
      PrepareSchema(s->db);
    }
    s->db.Exec(kStaging);
    const std::time_t now = std::time(nullptr);
    s->facts = std::move(facts);
    s->run = {s->facts.label.empty() ? DefaultLabel(now) : s->facts.label, UtcNow(now)};
    {
      Statement max(s->db, "SELECT coalesce(max(id), 0) FROM runs");
      s->baseline = max.Step() ? max.Int(0) : 0;
    }
    s->last = LastFinished(s->db, s->baseline);
    s->lookup = std::make_unique<Statement>(s->db, kLookup);
    s->stage = std::make_unique<Statement>(s->db, kStage);
    return std::unique_ptr<Recorder>(new Recorder(std::move(s)));
  } catch (const std::exception& e) {
    error = "cannot use the history " + path + ": " + e.what();
    return nullptr;
  }
}

void Recorder::Begin(const std::vector<std::string>& suites) { s_->suites = suites; }

void Recorder::Note(campaign::FrameResult& r) {
  if (!s_->failure.empty()) return;
  try {
    const Comparison c = Compare(s_->Lookup(r.name), r, s_->run);
    r.since_last = c.since;
    s_->Stage(r, c.first_failed);
  } catch (const std::exception& e) {
    s_->failure = e.what();
  }
}

bool Recorder::Close(const campaign::Totals& totals, const campaign::RunSummary& run,
                     campaign::HistoryOutline& outline, std::string& error) {
  outline.file = s_->path;
  outline.last = s_->last;
  bool ok = s_->failure.empty();
  if (ok) {
    try {
      s_->Record(totals, run);
    } catch (const std::exception& e) {
      s_->failure = e.what();
      ok = false;
    }
  }
  if (!ok) error = "cannot record the run in the history " + s_->path + ": " + s_->failure;
  try {
    outline.runs = RecentRuns(s_->db, kChartedRuns);
  } catch (const std::exception&) {
    outline.runs.clear();
  }
  return ok;
}

}  // namespace brunsvoll::history
