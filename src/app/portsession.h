// The window's port: the line "Connect" opened (or none), the name it was
// connected by, the input the acquisition takes ahead of the handlers and
// the port's lost-input count. Plain C++; the window owns one.
//
// Owner rules: only the window's handlers open, replace or close the line,
// and they stop the taking first. While a campaign borrows the line (Run
// campaign), the window's handlers wait behind the campaign's progress
// dialog and the taking is paused, so nothing but the campaign touches it.
#pragma once

#include <memory>
#include <string>

#include "core/line_settings.h"
#include "net/open_line.h"
#include "serial/line.h"
#include "serial/pending_input.h"
#include "serial/port.h"
#include "serial/reception.h"

namespace brunsvoll {

class PortSession {
 public:
  PortSession() = default;
  PortSession(const PortSession&) = delete;
  PortSession& operator=(const PortSession&) = delete;

  // The open line, or the line of no port (whose transfers fail).
  Line& line() { return line_ ? *line_ : NoPort(); }
  bool IsOpen() const { return line_ != nullptr; }
  // The name the open line was connected by.
  const std::string& name() const { return name_; }

  // "Connect": opens `name` with `settings`. The taking stops first and runs
  // on afterwards with whichever line is open when `taking` asks for it. A
  // failure leaves the open line as it was, except that `name` naming the
  // open line itself closes it first, so that it is opened anew; an open
  // network port is kept instead and given `settings` anew, since its
  // server refuses a new connection for a while after one closed.
  LineOpening Connect(PortLayer& ports, const std::string& name, const LineSettings& settings,
                      bool taking);
  // Closes the open line, if any; the taking stops first.
  void Disconnect();

  // The taking, and the lost input between receptions.
  PendingInput& pending() { return pending_; }
  LostInput& lost_input() { return lost_input_; }

 private:
  // Declared first, destroyed last: the taking stops before the line goes.
  std::unique_ptr<Line> line_;
  std::string name_;
  PendingInput pending_;
  LostInput lost_input_;
};

}  // namespace brunsvoll
