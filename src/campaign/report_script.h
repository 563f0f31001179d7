// The style and the script of report.html (report_script.cpp), written into
// the page after dygraphs' own.
#pragma once

namespace brunsvoll::campaign::html {

// The page's style.
extern const char kPageStyle[];

// The page's charts, drawn by dygraphs from the data the page declares
// before it: frameData ([frame, max error, SQNR] a frame), suiteSpans
// ([first, last, name] a suite), suiteColours (a suite's by its span's
// place), binData (by frame number, [bin, error re, error im] a bin),
// historyData ([run, passed, failing, median SQNR] a run of the history
// kept, none without one) and historyLabels (each run's label by its id).
// The charts per frame, the history's, and each chart whose element is in
// the page outside a closed details element are drawn as the page opens;
// the charts in details elements when they are opened. Once every chart of
// the opening has drawn, the page says so in its title ("(charts drawn)")
// and in the body's data-charts-drawn attribute. A link with a
// data-show-group attribute shows only that group's frames in the table; a
// link with the id show-all shows them all again.
extern const char kPageScript[];

}  // namespace brunsvoll::campaign::html
