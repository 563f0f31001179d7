// The pieces report.html is made of, shared by the files that write it
// (report_html.cpp, report_history_html.cpp).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "campaign/report.h"

namespace brunsvoll::campaign::html {

inline std::string N(std::size_t n) { return std::to_string(n); }
// "1 frame", "81 frames".
inline std::string Frames(std::size_t n) { return N(n) + (n == 1 ? " frame" : " frames"); }

// A table cell of `text`, quoted, with the class `cls` when given.
std::string Cell(const std::string& text, const char* cls = nullptr);
// The verdict as a class name: "PASS", "NO_ANSWER", ...
std::string ClassOf(Verdict v);
// The verdict as the page colours it.
std::string VerdictSpan(Verdict v);
// A link to a frame's row in the table.
std::string FrameLink(std::size_t index, const std::string& name);
// Copies a part from its start.
void Copy(std::FILE* part, std::FILE* out);
// Text for a JavaScript string in double quotes inside a script element:
// quotes, backslashes, control characters and the characters that could end
// the element written as escapes; and the same in its quotes.
std::string JsText(const std::string& text);
std::string JsString(const std::string& text);

// With a history: the run where a failing frame's present failures started
// ("" for a frame that does not fail, or without a history).
std::string StartedToFail(const FrameResult& r);
// With a history: what changed since its last run, and the newly failing
// frames.
void WriteNewlyFailing(std::FILE* out, const HistoryParts& h);
// With a history: the chart of its last runs.
void WriteHistoryChart(std::FILE* out, const HistoryParts& h);
// The history chart's data and each run's label (empty without a history).
void WriteHistoryData(std::FILE* out, const HistoryParts* h);

}  // namespace brunsvoll::campaign::html
