// The results a run is compared with: for each frame its result in the
// latest finished run of the history up to a run fixed when the recording
// starts. Most nights run the frames of the night before in the same order,
// so the last finished run's rows are read alongside the run, in order and
// a bounded chunk at a time (no read lock is held between chunks); a frame
// that is not at its place there is looked up through the frames' index.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/record.h"
#include "history/compare.h"
#include "history/sqlite.h"

namespace brunsvoll::history {

class Baseline {
 public:
  // Compares with the finished runs whose ids are at most `up_to`.
  Baseline(Database& db, std::int64_t up_to);
  ~Baseline();

  // The last finished run, which the report names; none in a history
  // without one.
  const std::optional<campaign::RunPoint>& last() const { return last_; }

  // The result of `frame`, at `position` in the run, in the latest finished
  // run that has it. Positions come in increasing order.
  std::optional<Previous> Find(std::int64_t position, const std::string& frame);

 private:
  struct Row {
    std::int64_t position = 0;
    std::string frame;
    Previous previous;
  };
  void Refill(std::int64_t from);
  std::optional<Previous> Indexed(const std::string& frame);

  std::int64_t up_to_;
  std::optional<campaign::RunPoint> last_;
  std::unique_ptr<Statement> chunk_query_, lookup_;
  std::vector<Row> chunk_;
  std::size_t at_ = 0;
  std::int64_t next_ = 0;  // the position the next chunk starts at
  bool exhausted_ = false;
};

}  // namespace brunsvoll::history
