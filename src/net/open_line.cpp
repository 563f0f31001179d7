/*
 * Opens a port from its name and, when that fails, turns the recorded failure into message texts.
 * OpenLine takes a name with a scheme through the network steps (name, TCP connection, COM port
 * option) and hands any other name to the tty opener; both routes fill a LineOpening. The text
 * functions read that struct afterwards: an empty `net` stands for the local route or a success,
 * while a set one tells which of the other fields hold the reason.
 */
#include "net/open_line.h"

#include <unistd.h>

#include <cerrno>

#include "core/failure_reasons.h"
#include "net/socket_line.h"
#include "serial/tty_line.h"

namespace brunsvoll {
namespace {

using Clock = std::chrono::steady_clock;

// Each failing step returns at once with `net` and its own reason fields set, so the steps after
// the first can count on `address` being present. A success leaves `net` empty.
LineOpening OpenNet(const std::string& name, const LineSettings& line) {
  LineOpening o;
  o.address = ParseNetName(name, o.name_error);
  if (!o.address) {
    o.net = NetStep::kName;
    return o;
  }
  const TcpConnection c = ConnectTcp(*o.address, Clock::now() + kNetConnectTimeout);
  if (c.fd < 0) {
    o.net = c.failed == TcpStep::kResolve ? NetStep::kResolve : NetStep::kConnect;
    o.error = c.error;
    o.resolve_error = c.resolve_error;
    return o;
  }
  if (o.address->kind == NetKind::kSocket) {
    o.line = std::make_unique<SocketLine>(c.fd, *o.address);
    o.opened = true;
    return o;
  }
  // The line owns the socket from here on: when Start fails, `telnet` is destroyed on return and
  // its destructor closes the descriptor, so nothing stays open.
  auto telnet = std::make_unique<Rfc2217Line>(c.fd, *o.address);
  o.com_port = telnet->Start(line, o.error, o.refusal);
  if (o.com_port != ComPortFault::kNone) {
    o.net = o.com_port == ComPortFault::kSetting ? NetStep::kSettings : NetStep::kComPort;
    return o;
  }
  o.line = std::move(telnet);
  o.opened = true;
  return o;
}

std::string ComPortDetail(const LineOpening& o) {
  const std::string server = ServerText(*o.address);
  switch (o.com_port) {
    case ComPortFault::kRefused:
      return "the server " + server + " refused the COM port option of RFC 2217";
    case ComPortFault::kNoAnswer:
      return "the server " + server + " did not answer the COM port option of RFC 2217 within " +
             std::to_string(kNetAnswerTimeout.count() / 1000) +
             " s (if it is a raw TCP port, socket://" + server + " reaches it)";
    case ComPortFault::kProtocol:
      return "the server " + server + " broke the Telnet protocol: a subnegotiation longer than " +
             std::to_string(telnet::kMaxSubnegotiation) + " bytes";
    case ComPortFault::kConnection:
      return o.error == kClosedByPeer ? "the server " + server + " closed the connection"
                                      : server + ": " + SystemReason(o.error);
    case ComPortFault::kSetting:
    case ComPortFault::kNone:
      break;
  }
  // A refused setting ends up here, since its text needs the two values in `refusal`.
  return o.refusal ? RefusalText(*o.address, *o.refusal) : "";
}

}  // namespace

LineOpening OpenLine(PortLayer& ports, const std::string& name, const LineSettings& line) {
  // The scheme alone decides: a malformed network name fails in OpenNet with the parser's reason
  // and is not tried as a local device.
  if (HasScheme(name)) return OpenNet(name, line);
  TtyOpening tty = OpenTtyLine(ports, name, line);
  LineOpening opening;
  opening.local = tty.result;
  opening.line = std::move(tty.line);
  opening.opened = opening.line != nullptr;
  return opening;
}

std::string OpenFailureText(const LineOpening& o) {
  if (!o.net) return o.local.failed ? ConnectFailureText(*o.local.failed) : "";
  switch (*o.net) {
    case NetStep::kName:
      return kNetNameErrorText;
    case NetStep::kResolve:
    case NetStep::kConnect:
      return kNetConnectErrorText;
    case NetStep::kComPort:
    case NetStep::kSettings:
      return kNetComPortErrorText;
  }
  return "";
}

std::string OpenFailureDetail(const LineOpening& o, const std::string& name) {
  if (!o.net) return ConnectFailureDetail(o.local, name, -1);
  switch (*o.net) {
    case NetStep::kName:
      return o.name_error;
    case NetStep::kResolve:
      return o.address->host + ": " + ResolveReason(o.resolve_error);
    case NetStep::kConnect:
      return ServerText(*o.address) + ": " +
             (o.error == ETIMEDOUT
                  ? "no answer within " + std::to_string(kNetConnectTimeout.count() / 1000) + " s"
                  : SystemReason(o.error));
    case NetStep::kComPort:
    case NetStep::kSettings:
      return ComPortDetail(o);
  }
  return "";
}

}  // namespace brunsvoll
