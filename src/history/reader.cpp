/*
 * Turns stored runs and results into text lines and RunPoint values. ListRuns and ListFrame take a
 * path and go through Reading, which opens the database, runs the query given as a lambda and
 * turns exceptions into an error text. RecentRuns and LastFinished work on a database the caller
 * has already opened, leave exceptions to the caller and see finished runs only.
 */
#include "history/reader.h"

#include <sys/stat.h>

#include <cmath>
#include <memory>

#include "campaign/text.h"
#include "history/file_check.h"
#include "history/schema.h"

namespace brunsvoll::history {
namespace {

// Point reads these columns by index, so their order must match it. The sum makes up the failing
// count; out_of_range is not part of it.
constexpr char kPointColumns[] =
    "SELECT id, label, started, passed, failed + no_answer + skipped, sqnr_median FROM runs ";

campaign::RunPoint Point(const Statement& s) {
  campaign::RunPoint p;
  p.id = s.Int(0);
  p.label = s.Text(1);
  p.started = s.Text(2);
  p.passed = static_cast<std::size_t>(s.Int(3));
  p.failing = static_cast<std::size_t>(s.Int(4));
  p.sqnr_median = s.OptReal(5);
  return p;
}

bool IsEmptyFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_size == 0;
}

// The history at `path` opened for reading, or null with `error`.
std::unique_ptr<Database> OpenForReading(const std::string& path, std::string& error) {
  const PathCheck check = CheckHistoryPath(path, false);
  if (!check.state) {
    error = "cannot read the history " + path + ": " + check.reason;
    return nullptr;
  }
  // kEmpty also covers a database whose tables may so far exist only in its log, so only a file of
  // zero bytes is refused here; the rest is left to CheckSchema.
  if (*check.state == FileState::kEmpty && IsEmptyFile(path)) {
    error = "cannot read the history " + path + ": it holds no history yet (an empty file)";
    return nullptr;
  }
  // Opened for writing where that is allowed, but never written: only then
  // does SQLite remove its -wal and -shm files again when it closes the
  // file, so that reading leaves nothing beside it.
  auto db = std::make_unique<Database>(
      path, CheckHistoryPath(path, true).state ? Database::Mode::kWrite : Database::Mode::kRead);
  // The connection may have been opened in write mode, so this makes SQLite refuse statements that
  // would change the database.
  db->Exec("PRAGMA query_only = ON");
  // Another program's log (WAL) is not written back into its database.
  if (HasLog(path)) db->CheckpointOnClose(false);
  // The order matters: if this throws, the database closes with checkpointing still off when a log
  // was found, and the log is not merged into the file. Checkpointing is turned on again only once
  // the schema is accepted.
  CheckSchema(*db);
  db->CheckpointOnClose(true);
  return db;
}

// A null column means the ratio had no defined value. Infinities are spelled out before Decimal is
// reached, and finite values get one decimal, such as "18.0 dB".
std::string Sqnr(const Statement& s, int column) {
  if (s.IsNull(column)) return "undefined";
  const double v = s.Real(column);
  if (std::isinf(v)) return v > 0 ? "inf dB" : "-inf dB";
  return campaign::Decimal(v, 1) + " dB";
}

// Runs `read` on the opened history; SQLite's and the schema's failures
// become `error`.
template <typename Read>
bool Reading(const std::string& path, std::string& error, Read read) {
  try {
    const std::unique_ptr<Database> db = OpenForReading(path, error);
    // A null database means OpenForReading has already filled in `error`, so the query is skipped
    // and false is returned.
    return db && read(*db);
  } catch (const std::exception& e) {
    error = "cannot read the history " + path + ": " + e.what();
    return false;
  }
}

}  // namespace

bool ListRuns(const std::string& path, const LineOut& out, std::string& error) {
  return Reading(path, error, [&](Database& db) {
    Statement s(db,
                "SELECT id, started, label, host, frames, passed, failed, no_answer, "
                "out_of_range, skipped, finished FROM runs ORDER BY id");
    while (s.Step()) {
      campaign::Totals t;
      t.frames = static_cast<std::size_t>(s.Int(4));
      t.passed = static_cast<std::size_t>(s.Int(5));
      t.failed = static_cast<std::size_t>(s.Int(6));
      t.no_answer = static_cast<std::size_t>(s.Int(7));
      t.out_of_range = static_cast<std::size_t>(s.Int(8));
      t.skipped = static_cast<std::size_t>(s.Int(9));
      out(std::to_string(s.Int(0)) + "  " + s.Text(1) + "  " + s.Text(2) + "  " + s.Text(3) + "  " +
          campaign::TotalsLine(t) + (s.Int(10) ? "" : "  (stopped: never compared with)"));
    }
    return true;
  });
}

bool ListFrame(const std::string& path, const std::string& name, const LineOut& out,
               std::string& error) {
  return Reading(path, error, [&](Database& db) {
    Statement s(db,
                "SELECT u.id, u.started, u.label, v.text, r.max_error, r.sqnr_db, u.finished "
                "FROM texts f JOIN result_rows r ON r.frame = f.id JOIN runs u ON u.id = r.run "
                "JOIN texts v ON v.id = r.verdict WHERE f.text = ?1 ORDER BY r.run, r.position");
    // The name is bound as a parameter, so quotes in it cannot alter the query. It must match the
    // stored text in full, and a frame that occurs twice in a run gives two lines, ordered by
    // position.
    s.Bind(1, name);
    bool any = false;
    while (s.Step()) {
      any = true;
      // A null max_error marks a result that was not checked: both figures then print as "-",
      // whereas a checked result without a defined SQNR prints "undefined".
      const bool checked = !s.IsNull(4);
      out(std::to_string(s.Int(0)) + "  " + s.Text(1) + "  " + s.Text(2) + "  " + s.Text(3) +
          "  max error " + (checked ? campaign::Decimal(s.Real(4), 2) : "-") + "  SQNR " +
          (checked ? Sqnr(s, 5) : "-") + (s.Int(6) ? "" : "  (stopped)"));
    }
    if (!any) error = "the history " + path + " has no frame " + name;
    return any;
  });
}

std::vector<campaign::RunPoint> RecentRuns(Database& db, std::size_t count) {
  Statement s(
      db, (std::string(kPointColumns) + "WHERE finished = 1 ORDER BY id DESC LIMIT ?1").c_str());
  s.Bind(1, static_cast<std::int64_t>(count));
  // The query yields the newest runs first, because the limit has to keep the latest ones;
  // inserting each at the front restores the oldest-first order. Rows 9, 8, 7 become 7, 8, 9.
  std::vector<campaign::RunPoint> points;
  while (s.Step()) points.insert(points.begin(), Point(s));
  return points;
}

std::optional<campaign::RunPoint> LastFinished(Database& db, std::int64_t up_to) {
  Statement s(
      db, (std::string(kPointColumns) + "WHERE finished = 1 AND id <= ?1 ORDER BY id DESC LIMIT 1")
              .c_str());
  s.Bind(1, up_to);
  // No row means no finished run up to that id, which is a normal result, not an error.
  if (!s.Step()) return std::nullopt;
  return Point(s);
}

}  // namespace brunsvoll::history
