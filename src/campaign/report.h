// The campaign's report, a folder that a CI server and a person can read:
//
//   summary.txt   one line per frame and the totals
//   results.csv   the same as columns, for a spreadsheet
//   junit.xml     one test suite per suite, one test case per frame (FAIL a
//                 failure, NO ANSWER and SKIPPED an error, OUT OF RANGE
//                 skipped)
//   report.html   one self-contained page: first the verdict, the suites'
//                 totals and the tally of the diagnoses; then the charts per
//                 frame, the failing frames grouped by diagnosis and the
//                 table (dygraphs, read from its installed file and written
//                 into the page)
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
// The page's failing frames are grouped by diagnosis (tally.h): each group
// of FAIL, NO ANSWER or SKIPPED has a section with its first frame's chart of
// the error per bin, drawn as the page opens for the first kDrawnGroups
// groups and on demand for the rest, and the charts of its next frames up
// to kGroupCharts in all, on demand.
inline constexpr std::size_t kGroupCharts = 4;
inline constexpr std::size_t kDrawnGroups = 5;
// A max error drawn on the page's logarithmic axis is never less than this.
inline constexpr long double kLogFloor = 0.01L;

// The summary's line of one frame.
std::string SummaryLine(const FrameResult& result);
// The CSV's header and the row of one frame.
std::string CsvHeader();
std::string CsvRow(const FrameResult& result);

// The page, put together from its parts (report_html.cpp).
namespace html {
// A table row of one frame (`group`: its group's number in the tally, or
// RunTally::kNoGroup), the per-frame charts' data row, and the data of a
// frame's chart of the error per bin.
std::string TableRow(const FrameResult& result, std::size_t group);
std::string ChartRow(const FrameResult& result);
std::string BinData(const FrameResult& result);
// What a group's section says of its first frame: its name, port, check
// line and diagnosis, and when a history is kept the run its failures
// started in (the input its frames' answers lost is the tally's).
std::string GroupIntro(const FrameResult& result);
// A newly failing frame's row of the table the page shows after the tally.
std::string NewlyFailingRow(const FrameResult& result);

// What the page shows of the history kept.
struct HistoryParts {
  const HistoryOutline* outline = nullptr;  // null: no history is kept
  std::string since_line;                   // SinceLastLine
  std::FILE* newly = nullptr;               // the newly failing frames' rows
  std::size_t newly_failing = 0;
};

// The frames of one suite, one after the other in the campaign.
struct SuiteSpan {
  std::size_t suite = 0;
  std::size_t first = 0, last = 0;  // the frames' places in the campaign
};

// What the page is put together from.
struct PageParts {
  std::FILE* rows = nullptr;                         // TableRow of every frame
  std::FILE* chart = nullptr;                        // ChartRow of every frame
  std::FILE* bins = nullptr;                         // BinData of the groups' first frames
  const std::vector<std::string>* intros = nullptr;  // GroupIntro of each group's first frame
  const std::vector<SuiteSpan>* spans = nullptr;
  const HistoryParts* history = nullptr;
};

// Writes the whole page: head with the library inlined; first the verdict,
// the suites' totals, the tally of the diagnoses and the notes; then, with a
// history, what changed since its last run and the newly failing frames;
// the failing frames by diagnosis, the charts per frame, the history's last
// runs and the table of every frame. False with `error` when the library
// cannot be read.
bool WritePage(std::FILE* out, const std::string& title, const RunTally& tally,
               const std::string& verdict, const std::vector<std::string>& notes,
               const PageParts& parts, std::string& error);
}  // namespace html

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
  std::vector<std::string> intros_;     // each group's first frame, for its section
  std::vector<html::SuiteSpan> spans_;  // the suites' frames, for the charts
  bool write_failed_ = false;
  std::string write_problem_;  // why, when known
};

}  // namespace brunsvoll::campaign
