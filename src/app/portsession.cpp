#include "app/portsession.h"

namespace brunsvoll {

LineOpening PortSession::Connect(PortLayer& ports, const std::string& name,
                                 const LineSettings& settings, bool taking) {
  pending_.Stop();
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
