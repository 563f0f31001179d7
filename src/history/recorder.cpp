/*
 * Records one campaign run into an SQLite history, from opening the file to the final commit. Open
 * checks or makes the file and fixes the baseline, Begin hands over the suite names, Note compares
 * each result and stages it, and Close writes the run row and the staged rows together. The first
 * failure in Note is kept in the shared State: later results are then passed over and Close
 * reports it instead of recording. Begin has to come before Note, which looks up suite names by
 * index.
 */
#include "history/recorder.h"

#include <unistd.h>

#include <chrono>

#include "history/baseline.h"
#include "history/compare.h"
#include "history/file_check.h"
#include "history/reader.h"
#include "history/schema.h"
#include "history/staging.h"

namespace brunsvoll::history {
namespace {

using Clock = std::chrono::steady_clock;

// Runs of the history the report charts.
constexpr std::size_t kChartedRuns = 30;

constexpr char kInsertRun[] = R"sql(
INSERT INTO runs(started, label, host, ports, frames, passed, failed, no_answer, out_of_range,
                 skipped, finished, suites, bit_exact, sqnr_median, seconds, replayed, program)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)
)sql";

std::string UtcNow(std::time_t when) {
  std::tm tm{};
  gmtime_r(&when, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string HostName() {
  // The array starts zeroed and the call gets one byte less than its size, so even a name cut
  // short ends in a zero.
  char name[256] = {};
  // The column host is NOT NULL, so a name that cannot be read is stored as empty text.
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// The separator depends on what is already in out: {"a", "b"} gives "a, b", while {"", "b"} gives
// just "b".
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
  // Set while Open builds the State, so the seconds recorded cover opening as well, and any wait
  // before the try that succeeds.
  Clock::time_point start = Clock::now();
  std::vector<std::string> suites;
  // This and staging are declared after db, so both are destroyed before the connection they were
  // built on is closed.
  std::unique_ptr<Baseline> baseline;
  std::unique_ptr<Staging> staging;
  std::string failure;  // the first failure while noting; the run is then not recorded

  void Insert(std::int64_t* id, const campaign::Totals& t, const campaign::RunSummary& summary,
              const std::optional<double>& sqnr_median) {
    Statement insert(db, kInsertRun);
    insert.Bind(1, run.started).Bind(2, run.label).Bind(3, HostName()).Bind(4, facts.ports);
    // The order must match parameters ?5 to ?10 of kInsertRun: i = 0 binds frames to ?5, i = 5
    // binds skipped to ?10.
    const std::size_t counts[] = {t.frames,    t.passed,       t.failed,
                                  t.no_answer, t.out_of_range, t.skipped};
    for (int i = 0; i < 6; ++i) insert.Bind(5 + i, static_cast<std::int64_t>(counts[i]));
    // The braces turn the bool into the integer overload of Bind; a plain bool would be ambiguous
    // between integer and double. 1 means the run reached its end.
    insert.Bind(11, std::int64_t{!summary.stopped})
        .Bind(12, Joined(suites))
        .Bind(13, std::int64_t{facts.bit_exact})
        .Bind(14, sqnr_median)
        .Bind(15, std::chrono::duration<double>(Clock::now() - start).count())
        .Bind(16, facts.replayed.empty() ? std::optional<std::string>() : facts.replayed)
        .Bind(17, facts.program);
    // The id is read straight after this, before CopyInto adds texts on the same connection and
    // changes what LastInsert returns.
    insert.Run();
    *id = db.LastInsert();
  }

  // The run and its results in one transaction, tried again while another
  // program holds the file beyond the busy time-out.
  void Record(const campaign::Totals& t, const campaign::RunSummary& summary) {
    // Flush opens a transaction of its own and SQLite does not nest them, so it must be done
    // before the WriteTransaction below. The median also needs the last batch in the table.
    staging->Flush();
    const std::optional<double> sqnr_median = staging->Median();
    // Each try starts afresh: the WriteTransaction of a failed one has rolled its run row back,
    // and the staged rows are only read.
    Retrying([&] {
      WriteTransaction transaction(db);
      std::int64_t id = 0;
      Insert(&id, t, summary, sqnr_median);
      staging->CopyInto(id);
      transaction.Commit();
    });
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
    // With kWrite an absent file is an error, so one that vanishes after the check is not silently
    // made anew.
    auto s =
        std::make_unique<State>(path, *check.state == FileState::kMissing ? Database::Mode::kCreate
                                                                          : Database::Mode::kWrite);
    // Until it is known to be a history, a log found beside the file stays
    // as it was found.
    if (HasLog(path)) s->db.CheckpointOnClose(false);
    Retrying([&] {
      if (*check.state == FileState::kHistory) {
        CheckSchema(s->db);
      } else {
        // A new history is kept in WAL mode where the file system allows it
        // (the mode stays as it is elsewhere), so that readers never wait.
        s->db.Exec("PRAGMA journal_mode = WAL");
        PrepareSchema(s->db);
      }
    });
    s->db.CheckpointOnClose(true);
    s->staging = std::make_unique<Staging>(s->db);
    const std::time_t now = std::time(nullptr);
    s->facts = std::move(facts);
    // Reads s->facts because facts has just been moved from. Label and start time share one clock
    // reading, so they name the same second.
    s->run = {s->facts.label.empty() ? DefaultLabel(now) : s->facts.label, UtcNow(now)};
    std::int64_t up_to = 0;
    Retrying([&] {
      Statement max(s->db, "SELECT coalesce(max(id), 0) FROM runs");
      up_to = max.Step() ? max.Int(0) : 0;
      s->baseline = std::make_unique<Baseline>(s->db, up_to);
    });
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<Recorder>(new Recorder(std::move(s)));
  } catch (const std::exception& e) {
    error = "cannot use the history " + path + ": " + e.what();
    return nullptr;
  }
}

void Recorder::Begin(const std::vector<std::string>& suites) { s_->suites = suites; }

void Recorder::Note(campaign::FrameResult& r) {
  // After one lost result the record would have a gap, so the remaining results are not compared
  // or staged.
  if (!s_->failure.empty()) return;
  try {
    const Comparison c =
        Compare(s_->baseline->Find(static_cast<std::int64_t>(r.index), r.name), r, s_->run);
    r.since_last = c.since;
    s_->staging->Keep(r, r.suite < s_->suites.size() ? s_->suites[r.suite] : std::string(),
                      c.first_failed);
  } catch (const std::exception& e) {
    s_->failure = e.what();
  }
}

bool Recorder::Close(const campaign::Totals& totals, const campaign::RunSummary& run,
                     campaign::HistoryOutline& outline, std::string& error) {
  outline.file = s_->path;
  outline.last = s_->baseline->last();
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
  // The chart is read whether or not the run was recorded. A failure here only empties the list
  // and leaves the return value alone.
  try {
    outline.runs = RecentRuns(s_->db, kChartedRuns);
  } catch (const std::exception&) {
    outline.runs.clear();
  }
  return ok;
}

}  // namespace brunsvoll::history
