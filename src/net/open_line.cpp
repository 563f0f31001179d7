#include "net/open_line.h"

#include "serial/tty_line.h"

namespace brunsvoll {

LineOpening OpenLine(PortLayer& ports, const std::string& name, const LineSettings& line) {
  TtyOpening tty = OpenTtyLine(ports, name, line);
  LineOpening opening;
  opening.local = tty.result;
  opening.line = std::move(tty.line);
  opening.opened = opening.line != nullptr;
  return opening;
}

std::string OpenFailureText(const LineOpening& opening) {
  return opening.local.failed ? ConnectFailureText(*opening.local.failed) : "";
}

std::string OpenFailureDetail(const LineOpening& opening, const std::string& name) {
  return ConnectFailureDetail(opening.local, name, -1);
}

}  // namespace brunsvoll
