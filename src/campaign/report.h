// The campaign's report, a folder that a CI server and a person can read:
//
//   summary.txt   one line per frame and the totals
//   results.csv   the same as columns, for a spreadsheet
//   junit.xml     one test suite per suite, one test case per frame (FAIL a
//                 failure, NO ANSWER and SKIPPED an error, OUT OF RANGE
//                 skipped)
//   report.html   one self-contained page: totals, table, charts (dygraphs,
//                 read from its installed file and written into the page)
//   frames/       for every frame that did not pass: NNNNN-NAME.sent (the
//                 frame) and NNNNN-NAME.answer (what came back), and
//                 index.txt, which lists them for --replay
//
// Results are written as they come, in the plan's order, each result's lines
// flushed to the files before the next; the files that need totals ahead of
// their rows are put together at the end from parts kept in the folder, so
// the memory does not grow with the number of frames. Until the end,
// junit.xml and report.html are stand-ins that say the run has not
// finished. Every name is written as EscapedName writes it (text.h), so one
// name reads the same in every file, on one line of UTF-8.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "campaign/plan.h"
#include "campaign/result.h"
#include "campaign/runner.h"
#include "campaign/since_last.h"
#include "campaign/tally.h"

namespace brunsvoll::campaign {

inline constexpr char kDygraphsScript[] = "/usr/share/javascript/dygraphs/dygraph.min.js";
inline constexpr char kDygraphsStyle[] = "/usr/share/javascript/dygraphs/dygraph.min.css";
// Failing frames beyond this many get no chart of their own in the page.
inline constexpr std::size_t kMaxBinCharts = 200;

// The summary's line of one frame.
std::string SummaryLine(const FrameResult& result);
// The CSV's header and the row of one frame.
std::string CsvHeader();
std::string CsvRow(const FrameResult& result);

class ReportWriter : public ResultSink {
 public:
  ReportWriter();
  ~ReportWriter() override;

  // Makes the folder (and frames/ in it) and starts the files. `suites`
  // names the plan's suites by index; `title` heads summary.txt and the page.
  bool Open(const std::string& dir, std::vector<std::string> suites, const std::string& title,
            std::string& error);
  // Each result, in the plan's order (only counted when the report is not
  // open).
  void Take(FrameResult&& result) override;
  // Writes the totals, what happened to the ports and the files put together
  // from parts; with `history` (a history is kept), what changed since its
  // last run and its last runs. False, with the reason, when a file could not
  // be written.
  bool Finish(const RunSummary& run, std::string& error, const HistoryOutline* history = nullptr);

  const Totals& totals() const { return tally_.totals(); }
  const RunTally& tally() const { return tally_; }
  const ChangeCounts& changes() const { return changes_; }

 private:
  struct Files;
  void CloseSuite();
  void KeepFrames(const FrameResult& result);

  std::unique_ptr<Files> files_;
  std::string dir_;
  std::vector<std::string> suites_;
  std::string title_;
  RunTally tally_;
  ChangeCounts changes_;
  std::size_t suite_ = static_cast<std::size_t>(-1);
  std::size_t charts_ = 0;
  bool write_failed_ = false;
  std::string write_problem_;  // why, when known
};

// The page, put together from its parts (report_html.cpp).
namespace html {
// A table row of one frame, the per-frame chart's data row, for a failing
// frame its section with its chart of the error per bin, and for a newly
// failing one its row of the table the page opens with.
std::string TableRow(const FrameResult& result);
std::string ChartRow(const FrameResult& result);
std::string FailureSection(const FrameResult& result, std::size_t chart);
std::string NewlyFailingRow(const FrameResult& result);

// What the page shows of the history kept.
struct HistoryParts {
  const HistoryOutline* outline = nullptr;  // null: no history is kept
  std::string since_line;                   // SinceLastLine
  std::FILE* newly = nullptr;               // the newly failing frames' rows
  std::size_t newly_failing = 0;
};

// Writes the whole page: head with the library inlined, the totals, the
// parts' contents in place. False with `error` when the library cannot be read.
bool WritePage(std::FILE* out, const std::string& title, const Totals& totals,
               const std::vector<std::string>& notes, std::FILE* rows, std::FILE* chart,
               std::FILE* failures, std::size_t charts, const HistoryParts& history,
               std::string& error);
}  // namespace html

}  // namespace brunsvoll::campaign
