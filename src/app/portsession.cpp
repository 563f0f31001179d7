#include "app/portsession.h"

namespace brunsvoll {

LineOpening PortSession::Connect(PortLayer& ports, const std::string& name,
                                 const LineSettings& settings, bool taking) {
  pending_.Stop();
  if (line_ && line_->IsSame(name) && line_->OnNetwork()) {
    // A serial server lets its device go only some time after a connection
    // closes, and refuses a new one meanwhile: the open connection is kept
    // and given the settings anew (a raw one keeps the server's). Where
    // that fails, it is opened anew as any other port.
    if (!line_->Settings() || line_->Apply(settings).error == 0) {
      LineOpening kept;
      kept.opened = true;
      lost_input_.Restart(*line_);
      if (taking) pending_.Start(line());
      return kept;
    }
  }
  // A local port's lock would refuse a second opening of the open line.
  if (line_ && line_->IsSame(name)) line_.reset();
  LineOpening opening = OpenLine(ports, name, settings);
  if (opening.opened) {
    line_ = std::move(opening.line);
    name_ = name;
    lost_input_.Restart(*line_);
  }
  if (taking) pending_.Start(line());
  return opening;
}

void PortSession::Disconnect() {
  pending_.Stop();
  line_.reset();
}

}  // namespace brunsvoll
