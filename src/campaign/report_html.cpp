// report.html: one page that needs nothing beside itself. Its first screen
// answers what failed and why: the run's verdict in one line, the suites'
// totals and the tally of the diagnoses, each with its count and first
// frames; with a history, what changed since its last run and the newly
// failing frames. Then one section for each group of failing frames with
// its first frame's chart of the error per bin, the max error and the SQNR
// of every frame (points coloured and banded by suite, the max error on a
// logarithmic axis, the frames whose figures say nothing of the board left
// out), the history's last runs, and the table of every frame. The charts
// are drawn by dygraphs, whose installed script and style are written into
// the page when it is made.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "campaign/report.h"
#include "campaign/report_page.h"
#include "campaign/report_script.h"
#include "campaign/text.h"
#include "core/failure_reasons.h"

namespace brunsvoll::campaign::html {

std::string Cell(const std::string& text, const char* cls) {
  return std::string("<td") + (cls ? std::string(" class=\"") + cls + "\"" : "") + ">" +
         XmlText(text) + "</td>";
}

std::string ClassOf(Verdict v) {
  std::string c = VerdictText(v);
  for (char& ch : c)
    if (ch == ' ') ch = '_';
  return c;
}

std::string VerdictSpan(Verdict v) {
  return "<span class=\"" + ClassOf(v) + "\">" + VerdictText(v) + "</span>";
}

std::string FrameLink(std::size_t index, const std::string& name) {
  return "<a href=\"#frame-" + N(index + 1) + "\">" + XmlText(EscapedName(name)) + "</a>";
}

void Copy(std::FILE* part, std::FILE* out) {
  std::fflush(part);
  std::rewind(part);
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, part)) > 0;) std::fwrite(buf, 1, n, out);
}

std::string JsText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

std::string JsString(const std::string& text) {
  // Built by appending (GCC 12 at -O3 warns about "\"" + a temporary).
  std::string quoted = "\"";
  quoted += JsText(text);
  quoted += "\"";
  return quoted;
}

namespace {

// The suites' colours, in the order of their frames; the script colours
// the points by the same list.
const char* const kSuiteColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                     "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};

bool ReadInstalled(const char* path, std::string& content, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  if (in) s << in.rdbuf();
  if (!in || in.bad()) {
    error =
        std::string("cannot read ") + path + " (Debian's libjs-dygraphs): " + SystemReason(errno);
    return false;
  }
  content = s.str();
  // Nothing in the script may end the element it is written into.
  for (std::size_t at; (at = content.find("</script")) != std::string::npos;)
    content.replace(at, 2, "<\\/");
  return true;
}

// Whether a group has a section among the failing frames.
bool Failing(const DiagnosisGroup& g) { return FailsTheRun(g.verdict); }

// The suites' totals, and the run's when there is more than one suite.
void WriteSuites(std::FILE* out, const RunTally& tally) {
  std::fputs(
      "<table id=\"suites\">\n<tr><th>suite</th><th>frames</th><th>passed</th><th>failed</th>"
      "<th>no answer</th><th>out of range</th><th>skipped</th></tr>\n",
      out);
  const auto row = [out](const std::string& name, const Totals& t) {
    std::fprintf(out,
                 "<tr><td class=\"t\">%s</td><td>%zu</td><td>%zu</td><td>%zu</td><td>%zu</td>"
                 "<td>%zu</td><td>%zu</td></tr>\n",
                 name.c_str(), t.frames, t.passed, t.failed, t.no_answer, t.out_of_range,
                 t.skipped);
  };
  std::size_t shown = 0;
  for (std::size_t s = 0; s < tally.suites().size(); ++s)
    if (tally.suites()[s].frames > 0) {
      row(XmlText(EscapedName(tally.suite_names()[s])), tally.suites()[s]);
      ++shown;
    }
  if (shown != 1) row("<b>all</b>", tally.totals());
  std::fputs("</table>\n", out);
}

// Each group's verdict, count, diagnosis (a link to its section, for the
// failing) and first frames.
void WriteTally(std::FILE* out, const RunTally& tally) {
  std::fputs("<h2>Diagnoses</h2>\n", out);
  const std::vector<std::size_t> ranked = tally.Ranked();
  if (ranked.empty()) {
    std::fputs("<p id=\"tally\">every frame passed</p>\n", out);
    return;
  }
  std::fputs(
      "<table id=\"tally\">\n<tr><th>verdict</th><th>frames</th><th>diagnosis</th>"
      "<th>first frames</th></tr>\n",
      out);
  for (const std::size_t i : ranked) {
    const DiagnosisGroup& g = tally.groups()[i];
    const std::string key = XmlText(g.key);
    std::string names;
    for (const FrameRef& f : g.first)
      names += (names.empty() ? "" : ", ") + FrameLink(f.index, f.name);
    if (g.frames > g.first.size()) names += " and " + N(g.frames - g.first.size()) + " more";
    std::fprintf(
        out,
        "<tr><td class=\"t\">%s</td><td>%zu</td><td class=\"t\">%s</td>"
        "<td class=\"t\">%s</td></tr>\n",
        VerdictSpan(g.verdict).c_str(), g.frames,
        Failing(g) ? ("<a href=\"#group-" + N(i) + "\">" + key + "</a>").c_str() : key.c_str(),
        names.c_str());
  }
  std::fputs("</table>\n", out);
}

// What the charts per frame leave out, and why.
std::string LeftOut(const RunTally& tally, bool sqnr) {
  const Totals& t = tally.totals();
  std::vector<std::string> parts;
  if (tally.out_of_range())
    parts.push_back(Frames(tally.out_of_range()) +
                    " whose exact transform leaves the 18-bit range (their errors are the "
                    "range's, not the board's)");
  if (t.no_answer + t.skipped) parts.push_back(Frames(t.no_answer + t.skipped) + " not compared");
  if (sqnr && tally.sqnr_says_nothing())
    parts.push_back(Frames(tally.sqnr_says_nothing()) + " whose SQNR says nothing of the board");
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  if (!text.empty()) text = "Left out: " + text + ".";
  if (!sqnr)
    text += (text.empty() ? "" : " ") + std::string("A max error below ") + Decimal(kLogFloor, 2) +
            " is drawn at " + Decimal(kLogFloor, 2) + ".";
  return text;
}

void WritePerFrame(std::FILE* out, const RunTally& tally, const std::vector<SuiteSpan>& spans) {
  std::string key = "<p class=\"suites-key\">";
  for (std::size_t i = 0; i < spans.size(); ++i)
    key += std::string("<span><b style=\"color:") + kSuiteColours[i % std::size(kSuiteColours)] +
           "\">&#9679;</b> " + XmlText(EscapedName(tally.suite_names()[spans[i].suite])) +
           "</span>";
  key += "</p>\n";
  std::fprintf(out,
               "<h2>Max error per frame</h2>\n%s<div class=\"chart\" id=\"errors-chart\"></div>\n"
               "<p class=\"note\">%s</p>\n",
               key.c_str(), XmlText(LeftOut(tally, false)).c_str());
  std::fprintf(out,
               "<h2>SQNR per frame</h2>\n<div class=\"chart\" id=\"sqnr-chart\"></div>\n"
               "<p class=\"note\">%s</p>\n",
               XmlText(LeftOut(tally, true)).c_str());
}

// A group's section: its first frame with its chart, its frames, and the
// charts of its next ones on demand.
void WriteGroup(std::FILE* out, const RunTally& tally, std::size_t i, std::size_t rank,
                const std::vector<std::string>& intros) {
  const DiagnosisGroup& g = tally.groups()[i];
  std::string s = "<section class=\"group\" id=\"group-" + N(i) + "\">\n<h3>" +
                  VerdictSpan(g.verdict) + " " + Frames(g.frames) + ": " + XmlText(g.key) +
                  "</h3>\n";
  if (i < intros.size()) s += intros[i];
  // Input the port lost while answers came: a cause beside the board's.
  for (const auto& [frame, lost] : g.first_lost)
    s += "<p>" + FrameLink(frame.index, frame.name) + ": " + XmlText(lost) + "</p>\n";
  if (g.lost_input > g.first_lost.size())
    s += "<p>and " + Frames(g.lost_input - g.first_lost.size()) +
         " more whose answers lost input</p>\n";
  const bool charts = g.verdict == Verdict::kFail && !g.first.empty();
  if (charts) {
    const std::string chart =
        "<div class=\"chart bins\" data-frame=\"" + N(g.first.front().index + 1) + "\"></div>\n";
    s += rank < kDrawnGroups ? chart
                             : "<details class=\"more\"><summary>its error per bin</summary>\n" +
                                   chart + "</details>\n";
  }
  s += "<p>Its frames: ";
  for (std::size_t k = 0; k < g.first.size(); ++k)
    s += (k ? ", " : "") + FrameLink(g.first[k].index, g.first[k].name);
  if (g.frames > g.first.size()) s += " and " + N(g.frames - g.first.size()) + " more";
  s += " (<a href=\"#frames\" data-show-group=\"" + N(i) + "\" data-label=\"" + XmlText(g.key) +
       "\">only these in the table</a>)</p>\n";
  if (charts)
    for (std::size_t k = 1; k < std::min(g.first.size(), kGroupCharts); ++k)
      s += "<details class=\"more\"><summary>" + XmlText(EscapedName(g.first[k].name)) +
           ": its error per bin</summary>\n<div class=\"chart bins\" data-frame=\"" +
           N(g.first[k].index + 1) + "\"></div></details>\n";
  std::fputs((s + "</section>\n").c_str(), out);
}

void WriteGroups(std::FILE* out, const RunTally& tally, const std::vector<std::string>& intros) {
  std::fputs("<h2>Failing frames by diagnosis</h2>\n", out);
  std::size_t rank = 0;
  for (const std::size_t i : tally.Ranked())
    if (Failing(tally.groups()[i])) WriteGroup(out, tally, i, rank++, intros);
  if (rank == 0) std::fputs("<p>none</p>\n", out);
}

// The table of every frame, in tables of kChunkRows rows with the same
// columns, each laid out by the browser only once it is scrolled near, so
// that a page of 10 000 frames opens in a few seconds.
constexpr std::size_t kChunkRows = 500;
constexpr char kColumns[] =
    "<colgroup><col style=\"width:3.5em\"><col style=\"width:10em\"><col style=\"width:7em\">"
    "<col style=\"width:7em\"><col style=\"width:5.5em\"><col style=\"width:2.5em\">"
    "<col style=\"width:2.5em\"><col style=\"width:4.5em\"><col style=\"width:4em\"><col><col>"
    "<col style=\"width:4em\"><col style=\"width:3.5em\"><col style=\"width:7em\">"
    "<col style=\"width:7em\"></colgroup>\n";
constexpr char kHeads[] =
    "<tr><th>#</th><th>frame</th><th>port</th><th>verdict</th><th>max error</th><th>bin</th>"
    "<th>part</th><th>RMS</th><th>SQNR dB</th><th>bit-exact</th><th>diagnosis</th>"
    "<th>seconds</th><th>input lost</th>";

void WriteFrames(std::FILE* out, std::FILE* rows) {
  std::fputs("<div id=\"frames\">\n<div class=\"rows\"><table>\n", out);
  std::fputs(kColumns, out);
  std::fputs(kHeads, out);
  for (const HistoryColumn& column : kHistoryColumns) std::fprintf(out, "<th>%s</th>", column.head);
  std::fputs("</tr>\n", out);
  std::fflush(rows);
  std::rewind(rows);
  char* line = nullptr;
  std::size_t size = 0, written = 0;
  for (ssize_t n; (n = ::getline(&line, &size, rows)) > 0;) {
    if (written > 0 && written % kChunkRows == 0) {
      std::fputs("</table></div>\n<div class=\"rows\"><table>\n", out);
      std::fputs(kColumns, out);
    }
    std::fwrite(line, 1, static_cast<std::size_t>(n), out);
    ++written;
  }
  std::free(line);
  std::fputs("</table></div>\n</div>\n", out);
}

void WriteData(std::FILE* out, const RunTally& tally, const PageParts& parts) {
  std::fputs("<script>\n", out);
  WriteHistoryData(out, parts.history);
  std::fputs("var frameData = [\n", out);
  Copy(parts.chart, out);
  std::string spans = "];\nvar suiteSpans = [";
  for (const SuiteSpan& s : *parts.spans) {
    spans += "[";
    spans += N(s.first + 1);
    spans += ",";
    spans += N(s.last + 1);
    spans += ",";
    spans += JsString(EscapedName(tally.suite_names()[s.suite]));
    spans += "],";
  }
  spans += "];\nvar suiteColours = [";
  for (const char* c : kSuiteColours) spans += JsString(c) + ",";
  spans += "];\nvar binData = {};\n";
  std::fputs(spans.c_str(), out);
  Copy(parts.bins, out);
  std::fputs("</script>\n", out);
}

}  // namespace

std::string TableRow(const FrameResult& r, std::size_t group) {
  std::string row = "<tr id=\"frame-" + N(r.index + 1) + "\" class=\"" + ClassOf(r.verdict) +
                    (group == RunTally::kNoGroup ? "" : " g" + N(group)) + "\">" +
                    Cell(N(r.index + 1)) + Cell(EscapedName(r.name)) + Cell(EscapedName(r.port)) +
                    Cell(VerdictText(r.verdict));
  if (r.checked) {
    row += Cell(Decimal(r.max_error, 2)) + Cell(N(static_cast<std::size_t>(r.max_bin))) +
           Cell(r.max_imaginary ? "im" : "re") + Cell(Decimal(r.rms, 2));
    // An SQNR that says nothing of the board is greyed, and says why.
    row += r.sqnr_note.empty()
               ? Cell(SqnrText(r))
               : std::string("<td") + (r.sqnr_says_nothing ? " class=\"sqnr-nothing\"" : "") +
                     " title=\"" + XmlText(r.sqnr_note) + "\">" + XmlText(SqnrText(r)) + "</td>";
  } else {
    row += "<td></td><td></td><td></td><td></td><td></td>";
  }
  row += Cell(r.bit_exact) + Cell(r.diagnosis) + Cell(Decimal(r.seconds, 3)) +
         Cell(r.input_lost ? N(*r.input_lost) : "");
  for (const HistoryColumn& column : kHistoryColumns)
    row += Cell(EscapedName(column.text(r.since_last)));
  return row + "</tr>\n";
}

std::string ChartRow(const FrameResult& r) {
  // Only what says something of the board: the frames compared whose exact
  // transform is in range, and of those the SQNRs that mean something.
  const bool judged =
      r.checked && !r.out_of_range && (r.verdict == Verdict::kPass || r.verdict == Verdict::kFail);
  const std::string sqnr = SqnrText(r);
  const bool finite =
      judged && !r.sqnr_says_nothing && sqnr != "inf" && sqnr != "-inf" && sqnr != "undefined";
  // Built by appending (GCC 12 at -O3 warns about "[" + a temporary).
  std::string row = "[";
  row += N(r.index + 1);
  row += ",";
  row += judged ? Decimal(std::max(r.max_error, kLogFloor), 2) : "null";
  row += ",";
  row += finite ? sqnr : "null";
  row += "],\n";
  return row;
}

std::string BinData(const FrameResult& r) {
  std::string s = "binData[\"" + N(r.index + 1) + "\"] = [";
  for (std::size_t k = 0; k < std::min(r.error_re.size(), r.error_im.size()); ++k) {
    s += "[";
    s += N(k);
    s += ",";
    s += Decimal(r.error_re[k], 2);
    s += ",";
    s += Decimal(r.error_im[k], 2);
    s += "],";
  }
  return s + "];\n";
}

std::string GroupIntro(const FrameResult& r) {
  return "<p>The first: " + FrameLink(r.index, r.name) +
         (r.port.empty() ? "" : " (" + XmlText(EscapedName(r.port)) + ")") + ": " +
         XmlText(r.check_line) + "</p>\n<p>diagnosis: " + XmlText(r.diagnosis) + "</p>\n" +
         StartedToFail(r);
}

bool WritePage(std::FILE* out, const std::string& title, const RunTally& tally,
               const std::string& verdict, const std::vector<std::string>& notes,
               const PageParts& parts, std::string& error) {
  std::string script, style;
  if (!ReadInstalled(kDygraphsScript, script, error) ||
      !ReadInstalled(kDygraphsStyle, style, error))
    return false;
  const std::string t = XmlText(title);
  std::fprintf(
      out, "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>%s</title>\n",
      t.c_str());
  std::fprintf(out, "<style>\n%s\n%s</style>\n<script>\n%s\n</script>\n", style.c_str(), kPageStyle,
               script.c_str());
  const bool passed = verdict.starts_with("PASS");
  std::fprintf(out, "</head>\n<body>\n<h1>%s</h1>\n<p class=\"verdict %s\" id=\"verdict\">%s</p>\n",
               t.c_str(), passed ? "PASS" : "FAIL", XmlText(verdict).c_str());
  WriteSuites(out, tally);
  WriteTally(out, tally);
  if (const std::string note = SqnrSaysNothingLine(tally); !note.empty())
    std::fprintf(out, "<p class=\"note\" id=\"sqnr-note\">%s</p>\n", XmlText(note).c_str());
  if (!notes.empty()) {
    std::fputs("<ul id=\"notes\">\n", out);
    for (const std::string& note : notes) std::fprintf(out, "<li>%s</li>\n", XmlText(note).c_str());
    std::fputs("</ul>\n", out);
  }
  if (parts.history) WriteNewlyFailing(out, *parts.history);
  WriteGroups(out, tally, *parts.intros);
  WritePerFrame(out, tally, *parts.spans);
  if (parts.history) WriteHistoryChart(out, *parts.history);
  std::fprintf(out,
               "<h2 id=\"frames-head\">Frames</h2>\n<p><span id=\"shown-group\"></span><a "
               "href=\"#frames\" id=\"show-all\" style=\"display:none\">show every frame</a></p>\n"
               "<p class=\"totals\">%s</p>\n",
               XmlText(TotalsLine(tally.totals())).c_str());
  WriteFrames(out, parts.rows);
  WriteData(out, tally, parts);
  std::fprintf(out, "<script>\n%s</script>\n</body></html>\n", kPageScript);
  return true;
}

}  // namespace brunsvoll::campaign::html
