// A port by its name, whatever its kind: the name's scheme picks it. A name
// without a scheme is a local port, opened exactly as given (connect.h).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/line_settings.h"
#include "serial/connect.h"
#include "serial/line.h"
#include "serial/port.h"

namespace brunsvoll {

// The line, or why it did not open. Nothing is left open by a failure.
struct LineOpening {
  bool opened = false;
  std::unique_ptr<Line> line;  // when opened, until its taker moves it out
  // A local port: the step of "Connect" that failed, and its reason.
  ConnectResult local;
};

// Opens `name` with the line settings `line`; local ports go through
// `ports`.
LineOpening OpenLine(PortLayer& ports, const std::string& name, const LineSettings& line);

// The message box's text of a failed opening, and its secondary text.
std::string OpenFailureText(const LineOpening& opening);
std::string OpenFailureDetail(const LineOpening& opening, const std::string& name);

}  // namespace brunsvoll
