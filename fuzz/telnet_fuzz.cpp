// The Telnet decoder of rfc2217:// ports on any bytes a server may send:
// the data against a second reading of the rules (IAC IAC is one 255, any
// other IAC begins a command that is never data, a subnegotiation runs to
// IAC SE), the same whatever the wire is cut into, never more data than
// wire, and a subnegotiation past the bound a fault that stops the data.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "net/telnet.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace tn = brunsvoll::telnet;

struct Ignore : tn::Events {
  std::size_t com_port = 0;
  void ComPort(std::uint8_t, std::span<const std::uint8_t>) override { ++com_port; }
};

// The data of `wire` by the rules, and whether a subnegotiation passed the
// bound (the data then ends where the fault was found).
FUZZ_HARNESS Bytes Reference(const Bytes& wire, bool& fault) {
  Bytes data;
  fault = false;
  std::size_t i = 0;
  while (i < wire.size()) {
    const std::uint8_t b = wire[i++];
    if (b != tn::kIac) {
      data.push_back(b);
      continue;
    }
    if (i >= wire.size()) break;
    const std::uint8_t c = wire[i++];
    if (c == tn::kIac) {
      data.push_back(tn::kIac);
    } else if (c >= tn::kWill && c <= tn::kDont) {
      ++i;  // the option
    } else if (c == tn::kSb) {
      std::size_t length = 0;
      for (;;) {
        if (i >= wire.size()) return data;
        const std::uint8_t s = wire[i++];
        if (s != tn::kIac) {
          if (length >= tn::kMaxSubnegotiation) {
            fault = true;
            return data;
          }
          ++length;
          continue;
        }
        if (i >= wire.size()) return data;
        const std::uint8_t t = wire[i++];
        if (t == tn::kSe) break;
        if (t == tn::kIac) {
          if (length >= tn::kMaxSubnegotiation) {
            fault = true;
            return data;
          }
          ++length;
          continue;
        }
        break;  // a command ends a subnegotiation that forgot its IAC SE
      }
    }
  }
  return data;
}

FUZZ_HARNESS Bytes Decode(const Bytes& wire, std::size_t piece, bool& fault) {
  tn::Decoder d;
  d.Offered();
  Bytes replies, data, copy = wire;
  Ignore events;
  for (std::size_t at = 0; at < copy.size(); at += piece) {
    const std::size_t n = std::min(piece, copy.size() - at);
    const std::size_t got =
        d.Decode(std::span(copy.data() + at, n), copy.data() + at, replies, events);
    FUZZ_CHECK(got <= n, "more data than wire");
    data.insert(data.end(), copy.begin() + static_cast<std::ptrdiff_t>(at),
                copy.begin() + static_cast<std::ptrdiff_t>(at + got));
  }
  fault = d.fault() != tn::Decoder::Fault::kNone;
  FUZZ_CHECK(replies.size() <= 3 * wire.size(), "answers grow beyond the commands");
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider in(bytes, size);
  const std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::string rest = in.ConsumeRemainingBytesAsString();
  const Bytes wire(rest.begin(), rest.end());
  bool fault_ref = false, fault_whole = false, fault_pieces = false;
  const Bytes expected = Reference(wire, fault_ref);
  const Bytes whole = Decode(wire, wire.empty() ? 1 : wire.size(), fault_whole);
  const Bytes pieces = Decode(wire, piece, fault_pieces);
  FUZZ_CHECK(whole == expected, "the data differ from the rules");
  FUZZ_CHECK(pieces == whole, "the data depend on how the wire is cut");
  FUZZ_CHECK(fault_ref == fault_whole && fault_whole == fault_pieces, "the fault differs");
  return 0;
}
