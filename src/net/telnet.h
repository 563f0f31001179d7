// The Telnet layer of an RFC 2217 connection, as plain state machines
// without a socket, so that every byte sequence a server may send can be
// tried on them.
//
// Data are 8-bit bytes: the byte 255 (IAC) goes on the wire doubled, and
// everything that follows a single IAC is a Telnet command, never data.
// The options Brunsvoll takes are BINARY (0) and SUPPRESS-GO-AHEAD (3)
// both ways, and COM-PORT-OPTION (44) as the client; every other option the
// server offers or asks for is refused (DONT or WONT), and an option that is
// off is never answered again for being off, so that no two ends loop. A
// subnegotiation longer than kMaxSubnegotiation is a protocol fault, never
// memory that grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brunsvoll::telnet {

inline constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                              kSb = 250, kSe = 240;
inline constexpr std::uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kComPort = 44;
// The longest subnegotiation taken (its bytes between IAC SB and IAC SE).
inline constexpr std::size_t kMaxSubnegotiation = 256;

// Appends the wire form of `data`: every IAC doubled.
void Escape(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& wire);

// The commands that start a connection: WILL and DO BINARY, WILL and DO
// SUPPRESS-GO-AHEAD, WILL COM-PORT-OPTION.
std::vector<std::uint8_t> Greeting();

// One COM-PORT-OPTION subnegotiation: IAC SB 44 command value IAC SE, with
// any IAC in the value doubled.
std::vector<std::uint8_t> ComPortCommand(std::uint8_t command, std::span<const std::uint8_t> value);

// What the decoder found beside the data.
class Events {
 public:
  virtual ~Events() = default;
  // A COM-PORT-OPTION subnegotiation from the server: its command (100 and
  // up for answers) and its value.
  virtual void ComPort(std::uint8_t command, std::span<const std::uint8_t> value) = 0;
};

// Reads the server's bytes: data out, commands answered.
class Decoder {
 public:
  enum class Fault { kNone, kLongSubnegotiation };

  // Decodes `wire` into `data` (which holds at least wire.size() bytes) and
  // returns the count of data bytes. Answers to the server's negotiation
  // are appended to `replies`. Stops at a fault (Failed()); the rest of
  // `wire` is dropped.
  std::size_t Decode(std::span<const std::uint8_t> wire, std::uint8_t* data,
                     std::vector<std::uint8_t>& replies, Events& events);
  Fault fault() const { return fault_; }

  // The options as negotiated so far: whether this end (us) and the server
  // (him) have them on.
  bool Us(std::uint8_t option) const { return us_[option]; }
  bool Him(std::uint8_t option) const { return him_[option]; }
  // Whether the server has refused COM-PORT-OPTION (DONT 44).
  bool ComPortRefused() const { return com_port_refused_; }
  // The options the greeting offered: on once the server agrees, and not
  // answered again when it does.
  void Offered();

 private:
  enum class State { kData, kCommand, kOption, kSub, kSubIac };
  void Negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& replies);

  State state_ = State::kData;
  std::uint8_t verb_ = 0;
  std::vector<std::uint8_t> sb_;
  bool us_[256] = {};
  bool him_[256] = {};
  bool asked_us_[256] = {};   // WILL sent, no answer yet
  bool asked_him_[256] = {};  // DO sent, no answer yet
  bool com_port_refused_ = false;
  Fault fault_ = Fault::kNone;
};

}  // namespace brunsvoll::telnet
