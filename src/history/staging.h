// A run's results until the run is recorded: a temporary table of the
// connection, in a file of its own that SQLite removes again and that the
// history's locks do not cover, so that a campaign of hours holds no lock on
// the history. Results are written in small batches, each in a transaction
// of the temporary table alone; the memory stays that of one batch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "campaign/result.h"
#include "history/sqlite.h"

namespace brunsvoll::history {

class Staging {
 public:
  explicit Staging(Database& db);
  ~Staging();

  // Keeps one result, with its suite's name and the run its failures
  // started in (nothing: this one).
  void Keep(const campaign::FrameResult& result, const std::string& suite,
            const std::optional<std::int64_t>& first_failed);
  // Writes the results kept in memory into the table; before the two below.
  void Flush();
  // The median SQNR of the results judged (passed or failed) with a finite
  // SQNR, nothing when there are none.
  std::optional<double> Median();
  // Copies the results into the history as run `run`'s, inside the caller's
  // write transaction.
  void CopyInto(std::int64_t run);

 private:
  struct Row {
    std::int64_t position;
    std::string frame, suite, verdict;
    bool fails;
    std::optional<double> max_error, sqnr_db;
    std::optional<std::int64_t> bit_exact;
    std::string diagnosis;
    std::optional<std::int64_t> first_failed;
    std::int64_t tolerance;
    std::optional<std::string> port;
    std::optional<std::int64_t> input_lost;
  };

  Database& db_;
  Statement insert_;
  std::vector<Row> batch_;
};

}  // namespace brunsvoll::history
