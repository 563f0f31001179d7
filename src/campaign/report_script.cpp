/*
 * Holds the page's look and its behaviour as two raw string constants; the header's extern
 * declarations give them external linkage, which a const at namespace scope would otherwise lack.
 * The script runs as soon as it is parsed, so dygraphs, the data variables and the elements it
 * looks up must already stand before it in the page. It first queues a function for each chart to
 * be drawn at opening, then fixes the expected count, and only then runs the queue, as a draw that
 * finished while the count was still growing could match it too early. Charts in details elements
 * and the table's group filter work later, from event handlers.
 */
#include "campaign/report_script.h"

namespace brunsvoll::campaign::html {

// The frames table is styled by column position, so inserting or moving a column means renumbering
// the nth-child rules. A verdict class on a row sets its colour and weight; the cells reset both,
// and the fourth takes them back by inheriting, so only that cell shows the verdict. With
// content-visibility the browser can skip rendering blocks of rows that are off screen; 15000px
// stands in for a block's height until it has been rendered once, which keeps the scroll bar
// roughly right. The chart class needs its fixed size because dygraphs takes a chart's dimensions
// from its element.
const char kPageStyle[] = R"(
body { font-family: sans-serif; margin: 1.5em; color: #222; }
table { border-collapse: collapse; font-size: 90%; }
th, td { border: 1px solid #ccc; padding: 2px 6px; text-align: right; }
th { background: #f4f4f4; }
td.t, #tally th { text-align: left; }
#frames table { table-layout: fixed; width: 100%; }
#frames div.rows { content-visibility: auto; contain-intrinsic-size: auto 15000px; }
#frames td { overflow-wrap: anywhere; }
#frames td:nth-child(2), #frames td:nth-child(3), #frames td:nth-child(10),
#frames td:nth-child(11), #frames td:nth-child(14), #frames td:nth-child(15) { text-align: left; }
p.since { font-weight: bold; }
.PASS { color: #1a7f37; }
.FAIL, .NO_ANSWER { color: #c62828; font-weight: bold; }
.OUT_OF_RANGE, .SKIPPED { color: #9a6700; }
#frames tr td { color: #222; font-weight: normal; }
#frames tr td:nth-child(4) { color: inherit; font-weight: inherit; }
p.verdict { font-size: 140%; font-weight: bold; margin: 0.3em 0 0.6em; }
#tally td:nth-child(3) { max-width: 40em; }
.note { color: #555; }
.chart { width: 960px; height: 300px; margin-bottom: 0.5em; }
.suites-key span { margin-right: 1.2em; white-space: nowrap; }
.suites-key b { font-size: 140%; }
section.group { border-top: 1px solid #ccc; margin-top: 1em; }
details.more { margin: 0.3em 0; }
details.more summary { cursor: pointer; }
td.sqnr-nothing { color: #999; }
#shown-group { font-weight: bold; }
)";

// The js delimiter is needed because the script contains a closing parenthesis followed by a
// quote, as in "SQNR (dB)", which would end a plain raw string. suiteAt is a binary search, so
// suiteSpans must be ascending without overlaps, both ends inclusive: with [0,9] and [10,29],
// frame 12 passes the first and gives 1. perFrame copies options over base one level deep, so the
// error chart's axes replace the whole object and must repeat the widths and formatter. done
// counts first draws only, not redraws after a zoom; charts opened later push drawn past expected,
// so finished is not called again.
const char kPageScript[] = R"js(
(function () {
  var colours = suiteColours;
  var expected = 0, drawn = 0;
  function finished() {
    document.body.setAttribute("data-charts-drawn", String(drawn));
    document.title = document.title + " (charts drawn)";
  }
  function done(g, initial) {
    if (!initial) return;
    drawn += 1;
    if (drawn === expected) finished();
  }
  // The suite of frame x: its span's place, or -1.
  function suiteAt(x) {
    var lo = 0, hi = suiteSpans.length - 1;
    while (lo <= hi) {
      var mid = (lo + hi) >> 1, s = suiteSpans[mid];
      if (x < s[0]) hi = mid - 1; else if (x > s[1]) lo = mid + 1; else return mid;
    }
    return -1;
  }
  function colourAt(x) {
    var s = suiteAt(x);
    return s < 0 ? "#777" : colours[s % colours.length];
  }
  function point(g, series, ctx, cx, cy, colour, size, row) {
    ctx.fillStyle = colourAt(g.getValue(row, 0));
    ctx.beginPath();
    ctx.arc(cx, cy, size, 0, 2 * Math.PI, false);
    ctx.fill();
  }
  // Each suite's frames on a band of their own, named where it is wide
  // enough.
  function bands(ctx, area, g) {
    ctx.save();
    ctx.font = "11px sans-serif";
    suiteSpans.forEach(function (s, i) {
      var x0 = Math.max(area.x, g.toDomXCoord(s[0] - 0.5));
      var x1 = Math.min(area.x + area.w, g.toDomXCoord(s[1] + 0.5));
      if (x1 <= x0) return;
      ctx.fillStyle = i % 2 ? "#f3f3f3" : "#ffffff";
      ctx.fillRect(x0, area.y, x1 - x0, area.h);
      if (ctx.measureText(s[2]).width + 6 < x1 - x0) {
        ctx.fillStyle = colours[i % colours.length];
        ctx.fillText(s[2], x0 + 3, area.y + 12);
      }
    });
    ctx.restore();
  }
  // A tick's label: three digits at most, thousands and millions as k and M.
  function number(v) {
    if (Math.abs(v) >= 1e6) return +(v / 1e6).toPrecision(3) + "M";
    if (Math.abs(v) >= 1e4) return +(v / 1e3).toPrecision(3) + "k";
    return String(+v.toPrecision(3));
  }
  function judged(column) {
    return frameData.some(function (row) { return row[column] !== null; });
  }
  // The charts drawn as the page opens: counted first, then drawn.
  var opening = [];
  function perFrame(id, column, options) {
    var element = document.getElementById(id);
    if (!element || !judged(column)) return;
    var base = {
      labels: ["frame", "max error", "SQNR dB"],
      visibility: [column === 1, column === 2],
      xlabel: "frame", strokeWidth: 0, drawPoints: true, pointSize: 2, highlightCircleSize: 4,
      drawPointCallback: point, drawHighlightPointCallback: point, underlayCallback: bands,
      yLabelWidth: 22, xLabelHeight: 22, colors: ["#555", "#555"], legend: "follow",
      axes: { x: { axisLabelWidth: 60 }, y: { axisLabelWidth: 64, axisLabelFormatter: number } },
      drawCallback: done
    };
    for (var k in options) base[k] = options[k];
    opening.push(function () { new Dygraph(element, frameData, base); });
  }
  function binChart(element) {
    var data = binData[element.getAttribute("data-frame")];
    if (!data || element.getAttribute("data-drawn")) return;
    element.setAttribute("data-drawn", "1");
    new Dygraph(element, data, {
      labels: ["bin", "error re", "error im"], xlabel: "bin", ylabel: "board - exact",
      colors: ["#d62728", "#1f77b4"], strokeWidth: 2, legend: "always",
      yLabelWidth: 22, xLabelHeight: 22, axes: { y: { axisLabelWidth: 64 } },
      drawCallback: done
    });
  }
  var history = document.getElementById("history-chart");
  if (history && historyData.length) {
    opening.push(function () {
      new Dygraph(history, historyData, {
        labels: ["run", "passed", "failed, no answer or skipped", "median SQNR dB"],
        xlabel: "run", ylabel: "frames", y2label: "median SQNR (dB)",
        colors: ["#1a7f37", "#c62828", "#1f77b4"], strokeWidth: 2, drawPoints: true,
        pointSize: 3, series: { "median SQNR dB": { axis: "y2" } },
        yLabelWidth: 22, xLabelHeight: 22,
        axes: {
          x: { valueFormatter: function (id) {
            return "run " + id + ": " + (historyLabels[id] || "");
          } },
          y: { axisLabelWidth: 64 },
          y2: { independentTicks: true, axisLabelWidth: 64 }
        },
        legend: "always", drawCallback: done
      });
    });
  }
  perFrame("errors-chart", 1, {
    ylabel: "max |error| (log)",
    axes: { x: { axisLabelWidth: 60 },
            y: { axisLabelWidth: 64, axisLabelFormatter: number, logscale: true } }
  });
  perFrame("sqnr-chart", 2, { ylabel: "SQNR (dB)" });
  document.querySelectorAll("div.bins").forEach(function (element) {
    if (!element.closest("details") && binData[element.getAttribute("data-frame")])
      opening.push(function () { binChart(element); });
  });
  expected = opening.length;
  document.body.setAttribute("data-charts", String(expected));
  if (expected === 0) finished();
  opening.forEach(function (draw) { draw(); });
  document.querySelectorAll("details").forEach(function (d) {
    d.addEventListener("toggle", function () {
      if (d.open) d.querySelectorAll("div.bins").forEach(binChart);
    });
  });
  // The table shows one group's frames, or all again.
  var rows = document.querySelectorAll("#frames tr[id]");
  function show(group, label) {
    rows.forEach(function (row) {
      row.style.display = group === null || row.classList.contains("g" + group) ? "" : "none";
    });
    var shown = document.getElementById("shown-group");
    shown.textContent = group === null ? "" : "only the frames of " + label + " ";
    document.getElementById("show-all").style.display = group === null ? "none" : "";
  }
  document.querySelectorAll("a[data-show-group]").forEach(function (a) {
    a.addEventListener("click", function () {
      show(a.getAttribute("data-show-group"), a.getAttribute("data-label"));
    });
  });
  document.getElementById("show-all").addEventListener("click", function () { show(null, ""); });
})();
)js";

}  // namespace brunsvoll::campaign::html
