// report.html as a browser reads it: headless chromium with no network and
// a profile of the test's own, the page's DOM once its scripts have run, a
// picture of its first screen, and what the DOM shows of the charts.
#pragma once

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {

// chromium on the page `page` (a path), with `what` ("--dump-dom", or
// "--screenshot=FILE") at `size`.
inline ProcessResult Chromium(const TempDir& dir, const std::string& page, const std::string& what,
                              const std::string& size = "--window-size=1000,800") {
  return RunProcess({"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
                     "--user-data-dir=" + dir / "chromium", size, what, "file://" + page},
                    "", dir.path(), {"HOME=" + dir.path()}, 60);
}

// The first screen of the page (1280 x 1000) saved as NAME.png where the
// variable BRUNSVOLL_SCREENSHOTS names a folder.
inline void PageScreenshot(const TempDir& dir, const std::string& page, const std::string& name) {
  const char* folder = std::getenv("BRUNSVOLL_SCREENSHOTS");
  if (!folder || !*folder) return;
  Chromium(dir, page, "--screenshot=" + std::string(folder) + "/" + name + ".png",
           "--window-size=1280,1000");
}

// How many times `text` occurs in `dom`.
inline std::size_t Occurrences(const std::string& dom, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = dom.find(text); at != std::string::npos; at = dom.find(text, at + 1)) ++n;
  return n;
}

// The tick labels of the value axis of the chart in the element with the
// id `id`, as numbers ("4.1k" is 4100, "4.19M" 4190000), in the order drawn.
inline std::vector<double> ValueTicks(const std::string& dom, const std::string& id) {
  std::vector<double> ticks;
  const std::size_t start = dom.find("id=\"" + id + "\"");
  if (start == std::string::npos) return ticks;
  // The chart's element ends where the next element with an id starts.
  const std::size_t end = dom.find(" id=\"", start + 1);
  const std::string chart = dom.substr(start, end == std::string::npos ? end : end - start);
  const std::regex label(R"(dygraph-axis-label-y[^>]*>([-0-9.]+)([kM]?)<)");
  for (std::sregex_iterator m(chart.begin(), chart.end(), label), last; m != last; ++m) {
    double value = std::stod((*m)[1]);
    if ((*m)[2] == "k") value *= 1e3;
    if ((*m)[2] == "M") value *= 1e6;
    ticks.push_back(value);
  }
  return ticks;
}

}  // namespace brunsvoll::testing
