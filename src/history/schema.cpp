/*
 * Makes the tables of a history database or checks those it finds. Both public functions list the
 * tables and views and let Check judge the names, the application id and the version. CheckSchema
 * only reads, while PrepareSchema works inside a write transaction and fills a database that has
 * no tables. Its single commit comes last, so a failure on the way leaves such a database without
 * tables.
 */
#include "history/schema.h"

#include <set>
#include <string>

namespace brunsvoll::history {
namespace {

// Version 1. A later version adds tables and columns beside these (ALTER
// TABLE ... ADD COLUMN, new tables) in an upgrade step, and never renames or
// drops one.
const char kSchema[] = R"sql(
CREATE TABLE history(
  schema_version INTEGER NOT NULL,
  made TEXT NOT NULL
);
CREATE TABLE runs(
  id INTEGER PRIMARY KEY,
  started TEXT NOT NULL,
  label TEXT NOT NULL,
  host TEXT NOT NULL,
  ports TEXT NOT NULL,
  frames INTEGER NOT NULL,
  passed INTEGER NOT NULL,
  failed INTEGER NOT NULL,
  no_answer INTEGER NOT NULL,
  out_of_range INTEGER NOT NULL,
  skipped INTEGER NOT NULL,
  finished INTEGER NOT NULL,
  suites TEXT NOT NULL,
  bit_exact INTEGER NOT NULL,
  sqnr_median REAL,
  seconds REAL NOT NULL,
  replayed TEXT,
  program TEXT NOT NULL
);
CREATE TABLE texts(
  id INTEGER PRIMARY KEY,
  text TEXT NOT NULL UNIQUE
);
CREATE TABLE result_rows(
  run INTEGER NOT NULL REFERENCES runs(id),
  position INTEGER NOT NULL,
  frame INTEGER NOT NULL REFERENCES texts(id),
  suite INTEGER NOT NULL REFERENCES texts(id),
  verdict INTEGER NOT NULL REFERENCES texts(id),
  max_error REAL,
  sqnr_db REAL,
  bit_exact INTEGER,
  diagnosis INTEGER NOT NULL REFERENCES texts(id),
  first_failed INTEGER REFERENCES runs(id),
  tolerance INTEGER NOT NULL,
  port INTEGER REFERENCES texts(id),
  input_lost INTEGER,
  PRIMARY KEY(run, position)
) WITHOUT ROWID;
CREATE INDEX result_rows_by_frame ON result_rows(frame, run);
CREATE VIEW results AS
SELECT r.run AS run, r.position AS position, f.text AS frame, s.text AS suite,
       v.text AS verdict, r.max_error AS max_error, r.sqnr_db AS sqnr_db,
       r.bit_exact AS bit_exact, d.text AS diagnosis, r.first_failed AS first_failed,
       r.tolerance AS tolerance, p.text AS port, r.input_lost AS input_lost
FROM result_rows r
JOIN texts f ON f.id = r.frame
JOIN texts s ON s.id = r.suite
JOIN texts v ON v.id = r.verdict
JOIN texts d ON d.id = r.diagnosis
LEFT JOIN texts p ON p.id = r.port;
)sql";

// The tables and views a history of version 1 has.
const std::set<std::string> kObjects = {"history", "runs", "texts", "result_rows", "results"};

// Indexes are left out. Further tables or views do no harm, since Check looks only for missing
// names.
std::set<std::string> Objects(Database& db) {
  std::set<std::string> names;
  Statement s(db, "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view')");
  while (s.Step()) names.insert(s.Text(0));
  return names;
}

std::int64_t Pragma(Database& db, const char* sql) {
  Statement s(db, sql);
  return s.Step() ? s.Int(0) : 0;
}

void Check(Database& db, const std::set<std::string>& objects) {
  // Tested first, so that a database without tables gets its own message and not the one about
  // another schema.
  if (objects.empty()) throw SchemaError("it holds no history yet (an empty database)");
  // SQLite gives this header field as a signed 32-bit number; the cast brings it to the unsigned
  // form of kApplicationId. A file that never set it reads as 0.
  const auto id = static_cast<std::uint32_t>(Pragma(db, "PRAGMA application_id"));
  for (const std::string& name : kObjects)
    if (!objects.count(name) || id != kApplicationId)
      throw SchemaError("it is an SQLite database, but not a Brunsvoll history (another schema)");
  Statement s(db, "SELECT schema_version FROM history");
  // A history table without a row counts as version 0 and is refused below. With kSchemaVersion at
  // 1, version 2 is refused as newer and 1 passes.
  const std::int64_t version = s.Step() ? s.Int(0) : 0;
  if (version > kSchemaVersion)
    throw SchemaError("its schema version " + std::to_string(version) +
                      " is newer than this program's (" + std::to_string(kSchemaVersion) +
                      "): a newer Brunsvoll wrote it");
  if (version < 1) throw SchemaError("its schema version is missing");
}

}  // namespace

void CheckSchema(Database& db) { Check(db, Objects(db)); }

void PrepareSchema(Database& db) {
  // The write lock is taken before the tables are listed. Otherwise two programs could both see
  // none, and the second would fail on its CREATE TABLE.
  WriteTransaction t(db);
  const std::set<std::string> objects = Objects(db);
  if (!objects.empty()) {
    // Returning without Commit rolls the transaction back, which loses nothing because Check only
    // reads.
    Check(db, objects);
    return;  // nothing to upgrade from version 1
  }
  db.Exec(kSchema);
  db.Exec(("PRAGMA application_id = " + std::to_string(static_cast<std::int32_t>(kApplicationId)) +
           "; PRAGMA user_version = " + std::to_string(kSchemaVersion))
              .c_str());
  Statement made(db,
                 "INSERT INTO history(schema_version, made) "
                 "VALUES(?1, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))");
  // The explicit std::int64_t is needed because a plain int fits the integer and double overloads
  // of Bind equally well.
  made.Bind(1, std::int64_t{kSchemaVersion}).Run();
  t.Commit();
}

}  // namespace brunsvoll::history
