// report.html: one page that needs nothing beside itself. The charts are
// drawn by dygraphs, whose installed script and style are written into the
// page when it is made. Once every chart has drawn, the page says so in its
// title and in the body's data-charts-drawn attribute.
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "campaign/report.h"
#include "campaign/text.h"
#include "core/failure_reasons.h"

namespace brunsvoll::campaign::html {
namespace {

const char kStyle[] = R"(
body { font-family: sans-serif; margin: 1.5em; color: #222; }
table { border-collapse: collapse; font-size: 90%; }
th, td { border: 1px solid #ccc; padding: 2px 6px; text-align: right; }
td.name, td.text { text-align: left; }
tr.PASS td.verdict { color: #1a7f37; }
tr.FAIL td.verdict, tr.NO_ANSWER td.verdict { color: #c62828; font-weight: bold; }
tr.OUT_OF_RANGE td.verdict, tr.SKIPPED td.verdict { color: #9a6700; }
.chart { width: 960px; height: 320px; margin-bottom: 1em; }
.totals { font-size: 120%; font-weight: bold; }
)";

// The charts: the history's last runs, the per-frame one and one for each
// failing frame, counted as they draw.
const char kScript[] = R"js(
(function () {
  var expected = (historyData.length ? 1 : 0) + (frameData.length ? 1 : 0) + binCharts.length;
  var drawn = 0;
  document.body.setAttribute("data-charts", String(expected));
  function done(g, initial) {
    if (!initial) return;
    drawn += 1;
    if (drawn === expected) {
      document.body.setAttribute("data-charts-drawn", String(drawn));
      document.title = document.title + " (charts drawn)";
    }
  }
  if (historyData.length) {
    new Dygraph(document.getElementById("history-chart"), historyData, {
      labels: ["run", "passed", "failed, no answer or skipped", "median SQNR dB"],
      xlabel: "run", ylabel: "frames", y2label: "median SQNR (dB)",
      colors: ["#1a7f37", "#c62828", "#1f77b4"], strokeWidth: 2, drawPoints: true, pointSize: 3,
      series: { "median SQNR dB": { axis: "y2" } },
      axes: {
        x: { valueFormatter: function (id) { return "run " + id + ": " + (historyLabels[id] || ""); } },
        y2: { independentTicks: true, axisLabelWidth: 60 }
      },
      legend: "always", drawCallback: done
    });
  }
  if (frameData.length) {
    new Dygraph(document.getElementById("frames-chart"), frameData, {
      labels: ["frame", "SQNR dB", "max error"],
      xlabel: "frame", ylabel: "SQNR (dB)", y2label: "max |error|",
      colors: ["#1f77b4", "#d62728"], strokeWidth: 2, drawPoints: true, pointSize: 3,
      series: { "max error": { axis: "y2" } },
      axes: { y2: { independentTicks: true, axisLabelWidth: 60 } },
      legend: "always", drawCallback: done
    });
  }
  binCharts.forEach(function (c) {
    new Dygraph(document.getElementById(c[0]), c[1], {
      labels: ["bin", "error re", "error im"], xlabel: "bin", ylabel: "board - exact",
      colors: ["#d62728", "#1f77b4"], strokeWidth: 2, legend: "always", drawCallback: done
    });
  });
})();
)js";

std::string Cell(const std::string& text, const char* cls = nullptr) {
  return std::string("<td") + (cls ? std::string(" class=\"") + cls + "\"" : "") + ">" +
         XmlText(text) + "</td>";
}

std::string ClassOf(Verdict v) {
  std::string c = VerdictText(v);
  for (char& ch : c)
    if (ch == ' ') ch = '_';
  return c;
}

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

void Copy(std::FILE* part, std::FILE* out) {
  std::fflush(part);
  std::rewind(part);
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, part)) > 0;) std::fwrite(buf, 1, n, out);
}

// Text for a JavaScript string in double quotes inside a script element:
// quotes, backslashes, control characters and the characters that could end
// the element written as escapes.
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

// The run where a failing frame's present failures started, when a history
// is kept.
std::string StartedToFail(const FrameResult& r) {
  const SinceLast& s = r.since_last;
  if (s.change == Change::kNotKept || s.first_failed.empty()) return "";
  std::string p = "<p class=\"since\">started to fail in the run ";
  p += XmlText(EscapedName(s.first_failed));
  p += " (";
  p += XmlText(s.first_failed_started);
  p += ")";
  if (s.change == Change::kNewlyFailing) {
    p += ", this one; it passed in ";
    p += XmlText(EscapedName(s.last_label));
  }
  p += "</p>\n";
  return p;
}

// The history's part of the page's top: what changed since the last run,
// the newly failing frames, and the chart of the last runs.
void WriteHistoryTop(std::FILE* out, const HistoryParts& h) {
  if (!h.outline) return;
  std::fprintf(out, "<p class=\"since\">%s</p>\n", XmlText(h.since_line).c_str());
  const std::string last = h.outline->last ? EscapedName(h.outline->last->label) : "";
  std::fprintf(out, "<h2>Newly failing%s%s</h2>\n", last.empty() ? "" : " since ",
               XmlText(last).c_str());
  if (h.newly_failing == 0) {
    std::fputs("<p>none</p>\n", out);
  } else {
    std::fputs(
        "<table id=\"newly-failing\">\n<tr><th>#</th><th>frame</th><th>port</th>"
        "<th>verdict</th><th>check</th><th>diagnosis</th></tr>\n",
        out);
    Copy(h.newly, out);
    std::fputs("</table>\n", out);
  }
  std::fprintf(out,
               "<h2>The history's last %zu runs</h2>\n<div class=\"chart\" "
               "id=\"history-chart\"></div>\n",
               h.outline->runs.size());
}

// The history chart's data and each run's label.
void WriteHistoryData(std::FILE* out, const HistoryParts& h) {
  std::string data = "var historyData = [\n", labels = "var historyLabels = {";
  if (h.outline) {
    for (const RunPoint& p : h.outline->runs) {
      data += "[";
      data += std::to_string(p.id);
      data += ",";
      data += std::to_string(p.passed);
      data += ",";
      data += std::to_string(p.failing);
      data += ",";
      data += p.sqnr_median ? Decimal(static_cast<long double>(*p.sqnr_median), 2) : "null";
      data += "],\n";
      labels += std::to_string(p.id);
      labels += ": \"";
      labels += JsText(EscapedName(p.label) + ", " + p.started);
      labels += "\", ";
    }
  }
  data += "];\n";
  labels += "};\n";
  std::fputs(data.c_str(), out);
  std::fputs(labels.c_str(), out);
}

}  // namespace

std::string TableRow(const FrameResult& r) {
  std::string row = "<tr class=\"" + ClassOf(r.verdict) + "\">" +
                    Cell(std::to_string(r.index + 1)) + Cell(EscapedName(r.name), "name") +
                    Cell(EscapedName(r.port), "text") + Cell(VerdictText(r.verdict), "verdict");
  if (r.checked)
    row += Cell(Decimal(r.max_error, 2)) + Cell(std::to_string(r.max_bin)) +
           Cell(r.max_imaginary ? "im" : "re") + Cell(Decimal(r.rms, 2)) + Cell(SqnrText(r));
  else
    row += "<td></td><td></td><td></td><td></td><td></td>";
  row += Cell(r.bit_exact, "text") + Cell(r.diagnosis, "text") + Cell(Decimal(r.seconds, 3)) +
         Cell(r.input_lost ? std::to_string(*r.input_lost) : "");
  for (const HistoryColumn& column : kHistoryColumns)
    row += Cell(EscapedName(column.text(r.since_last)), "text");
  return row + "</tr>\n";
}

std::string NewlyFailingRow(const FrameResult& r) {
  return "<tr class=\"" + ClassOf(r.verdict) + "\">" + Cell(std::to_string(r.index + 1)) +
         Cell(EscapedName(r.name), "name") + Cell(EscapedName(r.port), "text") +
         Cell(VerdictText(r.verdict), "verdict") + Cell(r.check_line, "text") +
         Cell(r.diagnosis, "text") + "</tr>\n";
}

std::string ChartRow(const FrameResult& r) {
  const std::string sqnr = SqnrText(r);
  // Frames out of range are left out: their errors are the range's, not the
  // board's, and would flatten every other frame's.
  const bool judged = r.verdict == Verdict::kPass || r.verdict == Verdict::kFail;
  const bool finite = judged && sqnr != "inf" && sqnr != "-inf" && sqnr != "undefined";
  // Built by appending (GCC 12 at -O3 warns about "[" + a temporary).
  std::string row = "[";
  row += std::to_string(r.index + 1);
  row += ",";
  row += finite ? sqnr : "null";
  row += ",";
  row += judged ? Decimal(r.max_error, 2) : "null";
  row += "],\n";
  return row;
}

std::string FailureSection(const FrameResult& r, std::size_t chart) {
  const std::string id = "bins-" + std::to_string(chart);
  std::string s = "<h3>" + XmlText(EscapedName(r.name)) + " (" + XmlText(EscapedName(r.port)) +
                  ")</h3>\n<p>" + XmlText(r.check_line) +
                  "</p>\n<p>diagnosis: " + XmlText(r.diagnosis) + "</p>\n" + StartedToFail(r) +
                  (InputLostLine(r).empty() ? "" : "<p>" + XmlText(InputLostLine(r)) + "</p>\n") +
                  "<div class=\"chart\" id=\"" + id + "\"></div>\n<script>binCharts.push([\"" + id +
                  "\", [";
  for (std::size_t k = 0; k < std::min(r.error_re.size(), r.error_im.size()); ++k) {
    s += "[";
    s += std::to_string(k);
    s += ",";
    s += Decimal(r.error_re[k], 2);
    s += ",";
    s += Decimal(r.error_im[k], 2);
    s += "],";
  }
  return s + "]]);</script>\n";
}

bool WritePage(std::FILE* out, const std::string& title, const Totals& totals,
               const std::vector<std::string>& notes, std::FILE* rows, std::FILE* chart,
               std::FILE* failures, std::size_t charts, const HistoryParts& history,
               std::string& error) {
  std::string script, style;
  if (!ReadInstalled(kDygraphsScript, script, error) ||
      !ReadInstalled(kDygraphsStyle, style, error))
    return false;
  const std::string t = XmlText(title);
  std::fprintf(
      out, "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>%s</title>\n",
      t.c_str());
  std::fprintf(out, "<style>\n%s\n%s</style>\n<script>\n%s\n</script>\n", style.c_str(), kStyle,
               script.c_str());
  std::fprintf(out,
               "<script>var binCharts = [];</script>\n</head>\n<body>\n<h1>%s</h1>\n<p "
               "class=\"totals\">%s</p>\n<ul>\n",
               t.c_str(), XmlText(TotalsLine(totals)).c_str());
  for (const std::string& note : notes) std::fprintf(out, "<li>%s</li>\n", XmlText(note).c_str());
  std::fputs("</ul>\n", out);
  WriteHistoryTop(out, history);
  std::fputs(
      "<h2>SQNR and max error per frame</h2>\n<div class=\"chart\" "
      "id=\"frames-chart\"></div>\n",
      out);
  std::fprintf(out, "<h2>Failing frames</h2>\n%s", totals.failed == 0 ? "<p>none</p>\n" : "");
  Copy(failures, out);
  if (totals.failed > charts)
    std::fprintf(
        out, "<p>%zu more failing frames without a chart here: see results.csv and frames/.</p>\n",
        totals.failed - charts);
  std::fputs(
      "<h2>Frames</h2>\n<table>\n<tr><th>#</th><th>frame</th><th>port</th><th>verdict</th>"
      "<th>max error</th><th>bin</th><th>part</th><th>RMS</th><th>SQNR dB</th>"
      "<th>bit-exact</th><th>diagnosis</th><th>seconds</th><th>input lost</th>",
      out);
  for (const HistoryColumn& column : kHistoryColumns) std::fprintf(out, "<th>%s</th>", column.head);
  std::fputs("</tr>\n", out);
  Copy(rows, out);
  std::fputs("</table>\n<script>\n", out);
  WriteHistoryData(out, history);
  std::fputs("var frameData = [\n", out);
  Copy(chart, out);
  std::fprintf(out, "];\n%s</script>\n</body></html>\n", kScript);
  return true;
}

}  // namespace brunsvoll::campaign::html
