#include "campaign/report.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "campaign/report_files.h"
#include "campaign/text.h"
#include "core/failure_reasons.h"

namespace brunsvoll::campaign {
namespace {

std::string N(std::size_t n) { return std::to_string(n); }

std::string Part(const FrameResult& r) { return r.max_imaginary ? "im" : "re"; }

// An empty path means that Open did not get as far as this file, so the destructor leaves it
// alone. A null stream is one not opened or already closed.
struct File {
  std::FILE* f = nullptr;
  std::string path;
};

// Whether `name` is a kept frame's file: five digits, '-', a name, and
// ".sent" or ".answer".
bool IsKeptFrame(const std::string& name) {
  // The length test comes first so that name[5] and the five digits exist. "00012-sine.sent"
  // matches; "index.txt" does not, as its sixth character is '.'.
  if (name.size() < 6 || name[5] != '-') return false;
  for (int i = 0; i < 5; ++i)
    if (name[static_cast<std::size_t>(i)] < '0' || name[static_cast<std::size_t>(i)] > '9')
      return false;
  return name.ends_with(".sent") || name.ends_with(".answer");
}

// The frames an earlier report kept in the folder: a new report lists only
// its own. Nothing else in the folder is touched.
void RemoveKeptFrames(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  // Names are gathered first and removed after the folder is closed, because POSIX does not say
  // whether readdir still returns entries changed during the scan.
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir))
    if (IsKeptFrame(e->d_name)) names.push_back(e->d_name);
  ::closedir(dir);
  for (const std::string& name : names) ::unlink((folder + "/" + name).c_str());
}

// The files a finished report writes whole at its end; until then each
// holds a stand-in that says the run has not finished, so that the folder
// never shows an earlier run's as this one's.
constexpr char kNotFinished[] =
    "the campaign has not finished: it is running, or it ended before writing its report";

// This text and kNotFinished go into the XML and HTML without escaping, so keep them free of '<',
// '&' and double quotes.
constexpr char kSoFar[] = "summary.txt and results.csv hold the frames judged so far";

// The stand-in for junit.xml: one test case in error, which a CI server
// counts as a failed run.
std::string JunitStandIn(const std::string& title) {
  // The title must already be escaped by the caller, as it goes straight into an attribute. The
  // counts in both elements have to agree with the single error case below them.
  std::string x = R"(<?xml version="1.0" encoding="UTF-8"?>
<testsuites name=")";
  x += title;
  x += R"(" tests="1" failures="0" errors="1" skipped="0">
  <testsuite name="campaign" tests="1" failures="0" errors="1" skipped="0">
    <testcase name="the campaign" classname="campaign">
      <error type="not finished" message=")";
  x += kNotFinished;
  x += "\">";
  x += kSoFar;
  x += R"(</error>
    </testcase>
  </testsuite>
</testsuites>
)";
  return x;
}

// Takes the escaped title too, and uses it both as the page's title and as its heading.
std::string PageStandIn(const std::string& title) {
  std::string x = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<title>)";
  x += title + " (not finished)</title>\n</head>\n<body>\n<h1>" + title;
  x += "</h1>\n<p class=\"totals\">";
  x += kNotFinished;
  x += std::string(". ") + kSoFar + ".</p>\n</body></html>\n";
  return x;
}

// Both targets are checked before either is replaced, so a refusal for report.html does not leave
// a new junit.xml beside an old page.
bool WriteStandIns(const std::string& dir, const std::string& title, std::string& error) {
  const std::string t = XmlText(title);
  const std::pair<std::string, std::string> files[] = {{"junit.xml", JunitStandIn(t)},
                                                       {"report.html", PageStandIn(t)}};
  for (const auto& [name, text] : files)
    if (std::string problem; !MayWrite(dir + "/" + name, true, problem)) {
      error = "cannot write " + dir + "/" + name + ": " + problem;
      return false;
    }
  for (const auto& [name, text] : files) {
    // A null stream merely skips the text; Commit decides whether the file was written and
    // supplies the reason when it was not.
    Replacement file(dir + "/" + name);
    if (file.file()) std::fputs(text.c_str(), file.file());
    std::string problem;
    if (!file.Commit(problem)) {
      error = "cannot write " + dir + "/" + name + ": " + problem;
      return false;
    }
  }
  return true;
}

}  // namespace

// Owns the nine streams. The first, second and third are files of the finished report; the other
// six are parts that get read back. Streams still open when this is destroyed are closed here,
// after ~ReportWriter has unlinked the parts, which POSIX allows for open files.
struct ReportWriter::Files {
  File summary, csv, index, junit_body, junit_suite, rows, chart, failures, newly;
  std::vector<File*> All() {
    return {&summary, &csv, &index, &junit_body, &junit_suite, &rows, &chart, &failures, &newly};
  }
  ~Files() {
    for (File* f : All())
      if (f->f) std::fclose(f->f);
  }
};

// Fields are two spaces apart, and "-" stands for a missing port. The error figures appear only
// for a checked result, and " dB" is dropped when the SQNR is "undefined".
std::string SummaryLine(const FrameResult& r) {
  std::string line = EscapedName(r.name) + "  " + (r.port.empty() ? "-" : EscapedName(r.port)) +
                     "  " + VerdictText(r.verdict);
  if (r.checked)
    line += "  max error " + Decimal(r.max_error, 2) + " at bin " + std::to_string(r.max_bin) +
            " " + Part(r) + "  RMS " + Decimal(r.rms, 2) + "  SQNR " + SqnrText(r) +
            (SqnrText(r) == "undefined" ? "" : " dB") + "  bit-exact " + r.bit_exact;
  line += "  diagnosis: " + r.diagnosis;
  const std::string lost = InputLostLine(r);
  return lost.empty() ? line : line + "  " + lost;
}

// Twelve fixed columns, then the history's. CsvRow must write the same fields in the same order,
// so change the two together.
std::string CsvHeader() {
  std::string header =
      "frame,port,verdict,max_error,bin,part,rms,sqnr_db,bit_exact,diagnosis,seconds,"
      "input_lost";
  for (const HistoryColumn& column : kHistoryColumns) header += std::string(",") + column.csv;
  return header;
}

std::string CsvRow(const FrameResult& r) {
  const std::string sqnr = SqnrText(r);
  std::string row = CsvField(EscapedName(r.name)) + "," + CsvField(EscapedName(r.port)) + "," +
                    VerdictText(r.verdict) + ",";
  // An unchecked result writes five commas for the five empty fields from max_error to sqnr_db,
  // which keeps bit_exact in its column. An undefined SQNR also gives an empty field, so that the
  // column holds figures alone.
  if (r.checked)
    row += Decimal(r.max_error, 2) + "," + std::to_string(r.max_bin) + "," + Part(r) + "," +
           Decimal(r.rms, 2) + "," + (sqnr == "undefined" ? "" : sqnr) + ",";
  else
    row += ",,,,,";
  row += CsvField(r.bit_exact) + "," + CsvField(r.diagnosis) + "," + Decimal(r.seconds, 3) + ",";
  // Empty where the port keeps no count of lost input.
  if (r.input_lost) row += std::to_string(*r.input_lost);
  // Empty without a history.
  for (const HistoryColumn& column : kHistoryColumns) {
    row += ",";
    row += CsvField(EscapedName(column.text(r.since_last)));
  }
  return row;
}

ReportWriter::ReportWriter() : files_(std::make_unique<Files>()) {}
ReportWriter::~ReportWriter() {
  // Parts of a report that was never finished are removed.
  if (!files_) return;
  // Runs after a finished report as well, since Finish leaves the parts on disk once it has copied
  // them.
  for (File* f : {&files_->junit_body, &files_->junit_suite, &files_->rows, &files_->chart,
                  &files_->failures, &files_->newly})
    if (!f->path.empty()) ::unlink(f->path.c_str());
}

// Prepares the folder in an order that matters: make the folders, check every target, replace the
// old junit.xml and report.html, remove the old kept frames, then open the streams. False with
// `error` set at the first step that fails.
bool ReportWriter::Open(const std::string& dir, std::vector<std::string> suites,
                        const std::string& title, std::string& error) {
  dir_ = dir;
  suites_ = std::move(suites);
  // Built from the member, because the parameter has just been moved from.
  tally_ = RunTally(suites_);
  title_ = title;
  // The report folder comes before its frames/ since mkdir makes one level at a time; a missing
  // parent of `dir` is therefore an error.
  for (const std::string& d : {dir, dir + "/frames"}) {
    struct stat st {};
    if (::mkdir(d.c_str(), 0777) != 0 && errno != EEXIST) {
      error = "cannot make the report folder " + d + ": " + SystemReason(errno);
      return false;
    }
    // EEXIST is also what mkdir gives when a plain file has the name, so stat settles whether it
    // is a folder.
    if (::stat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      error = "the report folder " + d + " is not a folder";
      return false;
    }
  }
  const std::pair<File*, std::string> names[] = {
      {&files_->summary, "summary.txt"},           {&files_->csv, "results.csv"},
      {&files_->index, "frames/index.txt"},        {&files_->junit_body, ".junit-body.part"},
      {&files_->junit_suite, ".junit-suite.part"}, {&files_->rows, ".html-rows.part"},
      {&files_->chart, ".html-chart.part"},        {&files_->failures, ".html-failures.part"},
      {&files_->newly, ".html-newly.part"}};
  // Every file is looked at before any is changed: a report that cannot be
  // written leaves the folder as it was.
  std::string problem;
  for (const auto& [file, name] : names)
    if (!MayWrite(dir + "/" + name, false, problem)) {
      error = "cannot write " + dir + "/" + name + ": " + problem;
      return false;
    }
  // The old page and junit.xml go before the kept frames do, so an earlier report is not left
  // standing while its frames disappear.
  if (!WriteStandIns(dir, title, error)) return false;
  RemoveKeptFrames(dir + "/frames");
  for (const auto& [file, name] : names) {
    file->path = dir + "/" + name;
    // The flag is true for the names with a leading dot, the parts that are later rewound and
    // read; summary.txt, results.csv and frames/index.txt get false.
    file->f = OpenRegularForWriting(file->path, name[0] == '.', problem);
    if (!file->f) {
      error = "cannot write " + file->path + ": " + problem;
      return false;
    }
  }
  std::fprintf(files_->summary.f, "%s\n", title.c_str());
  std::fprintf(files_->csv.f, "%s\n", CsvHeader().c_str());
  return true;
}

// Counts one result and writes it to each output it belongs in. A change of suite closes the
// previous one, so the results of a suite must come together: one that returned later would get a
// second testsuite element.
void ReportWriter::Take(FrameResult&& r) {
  if (r.suite != suite_) {
    CloseSuite();
    suite_ = r.suite;
    spans_.push_back({r.suite, r.index, r.index});
  }
  // The span grows with each result. Suite 0 with frames 0 to 3 and suite 1 with frames 4 to 9
  // give {0, 0, 3} and {1, 4, 9}.
  spans_.back().last = r.index;
  // Counted before the next change of suite, because CloseSuite takes the testsuite's figures from
  // this tally.
  const RunTally::Place place = tally_.Take(r);
  changes_.Count(r.since_last);
  if (!files_->summary.f) return;
  std::fprintf(files_->summary.f, "%s\n", SummaryLine(r).c_str());
  std::fprintf(files_->csv.f, "%s\n", CsvRow(r).c_str());
  // The test case.
  std::string c = "    <testcase name=\"" + XmlText(EscapedName(r.name)) + "\" classname=\"" +
                  XmlText(EscapedName(suites_[r.suite])) + "\" time=\"" + Decimal(r.seconds, 3) +
                  "\">\n";
  const std::string message = XmlText(r.check_line);
  const std::string lost = InputLostLine(r);
  const std::string since = EscapedName(FailingSinceText(r.since_last));
  const std::string body =
      XmlText(r.check_line + (since.empty() ? "" : "\n" + since) + "\ndiagnosis: " + r.diagnosis +
              (lost.empty() ? "" : "\n" + lost));
  // Keep this mapping in step with the counts in CloseSuite and Finish: a fail is a failure, no
  // answer and skipped are errors, and any other verdict but a pass is a JUnit "skipped", counted
  // there as out_of_range. A pass adds no element.
  if (r.verdict == Verdict::kFail)
    c += "      <failure type=\"FAIL\" message=\"" + message + "\">" + body + "</failure>\n";
  else if (r.verdict == Verdict::kNoAnswer)
    c += "      <error type=\"no answer\" message=\"" + XmlText(r.diagnosis) + "\">" + body +
         "</error>\n";
  else if (r.verdict == Verdict::kSkipped)
    c += "      <error type=\"not sent\" message=\"" + XmlText(r.diagnosis) + "\">" + body +
         "</error>\n";
  else if (r.verdict != Verdict::kPass)
    c += "      <skipped message=\"" + XmlText(r.diagnosis) + "\"/>\n";
  if (!r.listing.empty() || !lost.empty()) {
    c += "      <system-out>";
    for (const std::string& line : r.listing) c += XmlText(line) + "\n";
    if (!lost.empty()) c += XmlText(lost) + "\n";
    c += "</system-out>\n";
  }
  c += "    </testcase>\n";
  // Held in the suite's own part, since the testsuite tag that must precede it carries counts not
  // known until the suite ends.
  std::fputs(c.c_str(), files_->junit_suite.f);
  std::fputs(html::TableRow(r, place.group).c_str(), files_->rows.f);
  std::fputs(html::ChartRow(r).c_str(), files_->chart.f);
  // A group's first frame is its section's; the charts of its first few
  // frames go into the page, the rest are counted.
  if (place.group != RunTally::kNoGroup) {
    if (place.member == 0) {
      // Taking the larger size means the list can grow but not shrink: group 2 with two intros
      // stored makes it three long, and group 0 would leave it so.
      intros_.resize(std::max(intros_.size(), place.group + 1));
      intros_[place.group] = html::GroupIntro(r);
    }
    if (place.member < kGroupCharts && r.checked)
      std::fputs(html::BinData(r).c_str(), files_->failures.f);
  }
  if (r.since_last.change == Change::kNewlyFailing)
    std::fputs(html::NewlyFailingRow(r).c_str(), files_->newly.f);
  // Kept for a later replay. A file that could not be made into a frame has no sent bytes, so
  // there is nothing to keep for it.
  if (r.verdict != Verdict::kPass && !r.sent.empty()) KeepFrames(r);
  // Each result's lines reach the files at once: a run that ends abruptly
  // leaves every result it judged.
  for (File* f : {&files_->summary, &files_->csv, &files_->index}) std::fflush(f->f);
}

// Stores the sent and received bytes as two files and lists them in the index. A failed write does
// not stop the run: the latest problem is stored, and Finish reports it.
void ReportWriter::KeepFrames(const FrameResult& r) {
  const std::string stem = FrameStem(r.index, r.name);
  const std::pair<std::string, const std::vector<std::uint8_t>*> kept[] = {
      {".sent", &r.sent}, {".answer", &r.received}};
  for (const auto& [suffix, bytes] : kept) {
    const std::string path = dir_ + "/frames/" + stem + suffix;
    std::string problem;
    std::FILE* f = OpenRegularForWriting(path, false, problem);
    // An answer of no byte is an empty file (and no null pointer for fwrite).
    if (f && !bytes->empty() && std::fwrite(bytes->data(), 1, bytes->size(), f) != bytes->size())
      problem = SystemReason(errno);
    // fwrite may leave bytes in the buffer, so a full disk can show up as late as fclose. An
    // earlier problem is kept, being nearer the cause.
    if (f && std::fclose(f) != 0 && problem.empty()) problem = SystemReason(errno);
    if (!problem.empty()) {
      write_failed_ = true;
      write_problem_ = path + ": " + problem;
    }
  }
  // "default" is written instead of the bound used, so that a replay applies the default rule
  // again; a fixed bound of 32 is written as "32". ParseEntry reads these five fields in this
  // order.
  const std::string tolerance = r.tolerance_fixed ? std::to_string(r.tolerance) : "default";
  std::fprintf(files_->index.f, "%s\t%s\t%s\t%s\t%s\n", stem.c_str(), tolerance.c_str(),
               EscapedName(suites_[r.suite]).c_str(), EscapedName(r.name).c_str(),
               EscapedName(r.port).c_str());
}

void ReportWriter::CloseSuite() {
  // No result has been taken yet, so there is no suite to close.
  if (suite_ == static_cast<std::size_t>(-1)) return;
  const Totals& t = tally_.suites()[suite_];
  std::fprintf(files_->junit_body.f,
               "  <testsuite name=\"%s\" tests=\"%zu\" failures=\"%zu\" errors=\"%zu\" "
               "skipped=\"%zu\" time=\"%s\">\n",
               XmlText(EscapedName(suites_[suite_])).c_str(), t.frames, t.failed,
               t.no_answer + t.skipped, t.out_of_range, Decimal(t.seconds, 3).c_str());
  // C requires a flush or a repositioning between writing a stream and reading it. The rewind also
  // brings the copy back to the suite's first test case.
  std::FILE* part = files_->junit_suite.f;
  std::fflush(part);
  std::rewind(part);
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, part)) > 0;)
    std::fwrite(buf, 1, n, files_->junit_body.f);
  std::fputs("  </testsuite>\n", files_->junit_body.f);
  // The part starts again empty for the next suite.
  std::rewind(part);
  // After a suite of 900 bytes, one of 300 would otherwise be copied with 600 old bytes behind it.
  // The rewind is needed too: without it the next suite would be written from offset 900, after a
  // gap of zero bytes.
  if (::ftruncate(::fileno(part), 0) != 0) {
    write_failed_ = true;
    write_problem_ = SystemReason(errno);
  }
}

namespace {

// Copies a part from its start.
void Append(std::FILE* part, std::FILE* out) {
  // The part was last written to, so it is flushed and repositioned before being read, as in
  // CloseSuite. The fixed buffer keeps memory use the same however long the run was.
  std::fflush(part);
  std::rewind(part);
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, part)) > 0;) std::fwrite(buf, 1, n, out);
}

// What happened to the ports and the run, for the summary and the page.
std::vector<std::string> Notes(const RunSummary& run, const Totals& totals) {
  // The order here is the order shown: no frame sent, the ports, a stop by the user, then the
  // run's own notes.
  std::vector<std::string> notes;
  if (NoFrameSent(totals)) notes.push_back(kNoFrameSent);
  for (const PortSummary& p : run.ports) {
    std::string note = "port " + EscapedName(p.name) + ": " + N(p.frames) + " frames";
    if (p.reopened > 0)
      note += ", reopened " + N(p.reopened) + (p.reopened == 1 ? " time" : " times");
    // A vanished port is tested first, as it is also marked given up and needs the other wording.
    // Frames are counted from 0 but shown from 1, so given_up_after_frame 41 reads "frame 42".
    if (p.given_up && p.vanished)
      note += ", given up when it did not come back (the last was frame " +
              N(p.given_up_after_frame + 1) + "); its frames went to the other ports";
    else if (p.given_up)
      note += ", given up after frames without an answer in a row (the last was frame " +
              N(p.given_up_after_frame + 1) + "); its frames went to the other ports";
    notes.push_back(note);
  }
  if (run.stopped)
    notes.push_back("stopped by the user: " + N(run.done) + " of " + N(run.total) + " frames run");
  notes.insert(notes.end(), run.notes.begin(), run.notes.end());
  return notes;
}

// A null stream counts as closed. ferror catches a write that failed earlier, fclose one that
// fails as the last buffer goes out. Clearing the caller's pointer keeps ~Files from closing the
// stream again.
bool Closed(std::FILE*& f) {
  if (!f) return true;
  const bool ok = !std::ferror(f) && std::fclose(f) == 0;
  f = nullptr;
  return ok;
}

}  // namespace

// Completes the report and returns whether all of it was written. Without a history the since-last
// line is left out of the summary and passed empty to the page.
bool ReportWriter::Finish(const RunSummary& run, std::string& error,
                          const HistoryOutline* history) {
  // The last suite has no following result to close it, and its cases must be in the JUnit body
  // before that is copied below.
  CloseSuite();
  const Totals& totals = tally_.totals();
  const std::vector<std::string> notes = Notes(run, totals);
  html::HistoryParts parts{history, history ? SinceLastLine(changes_, *history) : "",
                           files_->newly.f, changes_.newly_failing};
  std::fprintf(files_->summary.f, "%s\n", TotalsLine(totals).c_str());
  if (history) std::fprintf(files_->summary.f, "%s\n", parts.since_line.c_str());
  for (const std::string& note : notes) std::fprintf(files_->summary.f, "%s\n", note.c_str());
  for (const std::string& line : TallyLines(tally_))
    std::fprintf(files_->summary.f, "%s\n", line.c_str());
  // These files are complete once closed. The parts stay open, because Append and WritePage still
  // have to read them.
  bool ok = Closed(files_->summary.f) && Closed(files_->csv.f) && Closed(files_->index.f);
  Replacement junit(dir_ + "/junit.xml"), page(dir_ + "/report.html");
  std::FILE* out = junit.file();
  if (out) {
    std::fprintf(out,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"%s\" "
                 "tests=\"%zu\" failures=\"%zu\" errors=\"%zu\" skipped=\"%zu\" time=\"%s\">\n",
                 XmlText(title_).c_str(), totals.frames, totals.failed,
                 totals.no_answer + totals.skipped, totals.out_of_range,
                 Decimal(totals.seconds, 3).c_str());
    Append(files_->junit_body.f, out);
    std::fputs("</testsuites>\n", out);
  }
  std::string junit_problem, page_problem;
  // Committed without regard to the page, so a failure in report.html does not hold back
  // junit.xml.
  const bool junit_ok = junit.Commit(junit_problem);
  out = page.file();
  std::string page_error;
  const html::PageParts page_parts{files_->rows.f, files_->chart.f, files_->failures.f,
                                   &intros_,       &spans_,         &parts};
  const bool page_ok = out && html::WritePage(out, title_, tally_, VerdictLine(totals, run), notes,
                                              page_parts, page_error);
  // Reached only when WritePage succeeded, so a page that broke off halfway is not committed.
  const bool page_closed = page_ok && page.Commit(page_problem);
  // write_failed_ brings in problems from during the run: a kept frame that could not be written
  // or a suite part that could not be emptied.
  ok = ok && junit_ok && page_ok && page_closed && !write_failed_;
  if (!ok) {
    // One reason is given though several may exist. An error from WritePage replaces the whole
    // message; after it come a problem stored during the run, then junit.xml, then the page's
    // commit, and last errno. If a kept frame and junit.xml both failed, the frame's path is
    // shown.
    const std::string problem = write_failed_            ? write_problem_
                                : !junit_problem.empty() ? junit_problem
                                : !page_problem.empty()  ? page_problem
                                                         : SystemReason(errno);
    error =
        !page_error.empty() ? page_error : "cannot write the report in " + dir_ + ": " + problem;
  }
  return ok;
}

}  // namespace brunsvoll::campaign
