// The history's parts of report.html: what changed since its last run,
// the newly failing frames, the run a failing frame started to fail in and
// the chart of the last runs.
#include <cstdio>

#include "campaign/report.h"
#include "campaign/report_page.h"
#include "campaign/text.h"

namespace brunsvoll::campaign::html {

// Gives finished markup, or an empty string when no history is kept or no first failing run is
// known, so GroupIntro can append the result unconditionally.
std::string StartedToFail(const FrameResult& r) {
  const SinceLast& s = r.since_last;
  if (s.change == Change::kNotKept || s.first_failed.empty()) return "";
  std::string p = "<p class=\"since\">started to fail in the run ";
  p += XmlText(EscapedName(s.first_failed));
  p += " (";
  p += XmlText(s.first_failed_started);
  p += ")";
  // For a newly failing frame the run named above is the current one, so the last run's label is
  // added to show where it still passed.
  if (s.change == Change::kNewlyFailing) {
    p += ", this one; it passed in ";
    p += XmlText(EscapedName(s.last_label));
  }
  p += "</p>\n";
  return p;
}

void WriteNewlyFailing(std::FILE* out, const HistoryParts& h) {
  if (!h.outline) return;
  std::fprintf(out, "<p class=\"since\">%s</p>\n", XmlText(h.since_line).c_str());
  const std::string last = h.outline->last ? EscapedName(h.outline->last->label) : "";
  std::fprintf(out, "<h2>Newly failing%s%s</h2>\n", last.empty() ? "" : " since ",
               XmlText(last).c_str());
  // Returns before Copy, which uses its file without a null check: `newly` must be an open,
  // readable file whenever the count is not zero.
  if (h.newly_failing == 0) {
    std::fputs("<p>none</p>\n", out);
    return;
  }
  std::fputs(
      "<table id=\"newly-failing\">\n<tr><th>#</th><th>frame</th><th>port</th>"
      "<th>verdict</th><th>check</th><th>diagnosis</th></tr>\n",
      out);
  Copy(h.newly, out);
  std::fputs("</table>\n", out);
}

void WriteHistoryChart(std::FILE* out, const HistoryParts& h) {
  if (!h.outline) return;
  std::fprintf(out,
               "<h2>The history's last %zu runs</h2>\n<div class=\"chart\" "
               "id=\"history-chart\"></div>\n",
               h.outline->runs.size());
}

// Both variables are written even without a history, then empty, so the page's scripts always find
// them defined.
void WriteHistoryData(std::FILE* out, const HistoryParts* h) {
  std::string data = "var historyData = [\n", labels = "var historyLabels = {";
  if (h && h->outline) {
    for (const RunPoint& p : h->outline->runs) {
      data += "[";
      data += std::to_string(p.id);
      data += ",";
      data += std::to_string(p.passed);
      data += ",";
      data += std::to_string(p.failing);
      data += ",";
      // A run without a median still fills its fourth column: id 7 with 120 passed and 3 failing
      // gives [7,120,3,null].
      data += p.sqnr_median ? Decimal(static_cast<long double>(*p.sqnr_median), 2) : "null";
      data += "],\n";
      labels += std::to_string(p.id);
      labels += ": \"";
      // JsText escapes quotes, backslashes and angle brackets, so a label can end neither its
      // string nor the script element.
      labels += JsText(EscapedName(p.label) + ", " + p.started);
      labels += "\", ";
    }
  }
  data += "];\n";
  labels += "};\n";
  std::fputs(data.c_str(), out);
  std::fputs(labels.c_str(), out);
}

// The cells follow the order of WriteNewlyFailing's six headings. FrameLink and VerdictSpan return
// markup, which Cell would escape, so their cells are written out by hand. Index 0 is shown as 1
// and links to frame-1, the id TableRow gives that frame.
std::string NewlyFailingRow(const FrameResult& r) {
  return "<tr class=\"" + ClassOf(r.verdict) + "\">" + Cell(N(r.index + 1)) +
         "<td class=\"t\">" + FrameLink(r.index, r.name) + "</td>" +
         Cell(EscapedName(r.port), "t") + "<td class=\"t\">" + VerdictSpan(r.verdict) + "</td>" +
         Cell(r.check_line, "t") + Cell(r.diagnosis, "t") + "</tr>\n";
}

}  // namespace brunsvoll::campaign::html
