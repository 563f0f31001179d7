// The history file's schema, an interface that scripts read (it is written
// out in docs/campaign.md): kept compatible from version to version, a newer
// program reading and extending an older file, never the other way round.
//
//   history      one row: schema_version, and when the file was made
//   runs         one row per run: when, label, host, ports, suites, totals,
//                whether it ran to its end, the median SQNR
//   texts        every name and text once (frames, suites, verdicts,
//                diagnoses, ports), so that a result row holds numbers
//   result_rows  one row per frame of a run, its texts by number; the table
//                behind the view results
//   results      the view that scripts read: one row per frame of a run
//                with its texts (frame, suite, verdict, diagnosis, port)
//
// The file's header says it is a history (application_id kApplicationId)
// and of which version (user_version, the same as history.schema_version),
// so that it can be told from any other file by its first 100 bytes.
#pragma once

#include <cstdint>

#include "history/sqlite.h"

namespace brunsvoll::history {

inline constexpr int kSchemaVersion = 1;
// "Bsvh" in the header's application_id field.
inline constexpr std::uint32_t kApplicationId = 0x42737668;

// Makes the schema in a database without tables, or checks the one found:
// a history of a version this program reads (upgraded when older; there is
// no older one yet). Runs inside its own write transaction, so that two
// programs making the same new file at once make it once. Throws
// SqliteError, or SchemaError with the reason the file is no history.
void PrepareSchema(Database& db);

// Checks without writing that the database is a history this program reads
// (one without tables is none yet).
void CheckSchema(Database& db);

class SchemaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brunsvoll::history
