/*
 * Builds the bytes this end sends and takes apart, one by one, the bytes the server sends. Decode
 * copies plain bytes out, hands each verb with its option to Negotiate, and passes a finished
 * COM-PORT-OPTION subnegotiation to Events. The parsing state lives in the decoder, so a command
 * split between two reads is completed by the next call. When Greeting is sent, Offered must be
 * called before the answers are decoded; otherwise they are taken for new requests and answered
 * again.
 */
#include "net/telnet.h"

namespace brunsvoll::telnet {
namespace {

// COM-PORT-OPTION is taken on our side only: WeLetHim lacks it, so a server's WILL 44 gets DONT
// 44.
bool WeTake(std::uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kComPort;
}
bool WeLetHim(std::uint8_t option) { return option == kBinary || option == kSuppressGoAhead; }

void Put(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option) {
  out.push_back(kIac);
  out.push_back(verb);
  out.push_back(option);
}

}  // namespace

void Escape(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& wire) {
  for (const std::uint8_t b : data) {
    wire.push_back(b);
    if (b == kIac) wire.push_back(kIac);
  }
}

std::vector<std::uint8_t> Greeting() {
  std::vector<std::uint8_t> g;
  Put(g, kWill, kBinary);
  Put(g, kDo, kBinary);
  Put(g, kWill, kSuppressGoAhead);
  Put(g, kDo, kSuppressGoAhead);
  Put(g, kWill, kComPort);
  return g;
}

std::vector<std::uint8_t> ComPortCommand(std::uint8_t command,
                                         std::span<const std::uint8_t> value) {
  std::vector<std::uint8_t> c;
  // The 6 are IAC SB 44 command before the value and IAC SE after it. A value byte of 255 takes
  // two places, so the result can outgrow this.
  c.reserve(value.size() + 6);
  c.push_back(kIac);
  c.push_back(kSb);
  c.push_back(kComPort);
  c.push_back(command);
  Escape(value, c);
  c.push_back(kIac);
  c.push_back(kSe);
  return c;
}

void Decoder::Offered() {
  asked_us_[kBinary] = asked_us_[kSuppressGoAhead] = asked_us_[kComPort] = true;
  asked_him_[kBinary] = asked_him_[kSuppressGoAhead] = true;
}

void Decoder::Negotiate(std::uint8_t verb, std::uint8_t option,
                        std::vector<std::uint8_t>& replies) {
  switch (verb) {
    case kDo:  // the server asks us to use the option
      // A DO for an option already on gets no answer, since confirming it again could make two
      // ends loop.
      if (us_[option]) break;
      if (WeTake(option)) {
        us_[option] = true;
        // After Offered, DO 0 is the answer to our WILL 0 and only sets the flag; unasked, it is
        // answered with WILL 0.
        if (!asked_us_[option]) Put(replies, kWill, option);
      } else {
        Put(replies, kWont, option);
      }
      asked_us_[option] = false;
      break;
    case kDont:
      // Stays set even if a later DO 44 turns the option on.
      if (option == kComPort) com_port_refused_ = true;
      if (us_[option]) {
        us_[option] = false;
        Put(replies, kWont, option);
      }
      asked_us_[option] = false;
      break;
    case kWill:  // the server offers to use the option
      if (him_[option]) break;
      if (WeLetHim(option)) {
        him_[option] = true;
        if (!asked_him_[option]) Put(replies, kDo, option);
      } else if (!asked_him_[option]) {
        Put(replies, kDont, option);
      }
      asked_him_[option] = false;
      break;
    case kWont:
      if (him_[option]) {
        him_[option] = false;
        Put(replies, kDont, option);
      }
      asked_him_[option] = false;
      break;
  }
}

std::size_t Decoder::Decode(std::span<const std::uint8_t> wire, std::uint8_t* data,
                            std::vector<std::uint8_t>& replies, Events& events) {
  std::size_t n = 0;
  for (const std::uint8_t b : wire) {
    // Nothing clears a fault, so later calls return 0 without reading their bytes.
    if (fault_ != Fault::kNone) break;
    switch (state_) {
      case State::kData:
        if (b == kIac)
          state_ = State::kCommand;
        else
          data[n++] = b;
        break;
      case State::kCommand:
        if (b == kIac) {
          // The pair 255 255 gives one data byte 255. A wire byte yields at most one data byte,
          // hence the size asked of `data`.
          data[n++] = b;
          state_ = State::kData;
        } else if (b == kDo || b == kDont || b == kWill || b == kWont) {
          verb_ = b;
          state_ = State::kOption;
        } else if (b == kSb) {
          sb_.clear();
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // NOP, GA, DM and the rest: nothing to do
        }
        break;
      case State::kOption:
        Negotiate(verb_, b, replies);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) {
          state_ = State::kSubIac;
        } else if (sb_.size() >= kMaxSubnegotiation) {
          fault_ = Fault::kLongSubnegotiation;
        } else {
          sb_.push_back(b);
        }
        break;
      case State::kSubIac:
        if (b == kSe) {
          // Byte 0 is the option and byte 1 the command, so a shorter one is dropped. The value is
          // a view into sb_, which the clear() below ends: a handler must copy what it keeps.
          if (sb_.size() >= 2 && sb_[0] == kComPort)
            events.ComPort(sb_[1], std::span(sb_).subspan(2));
          sb_.clear();
          state_ = State::kData;
        } else if (b == kIac) {
          // A doubled IAC counts as one byte towards the limit: the 256th byte is stored, the
          // 257th is the fault.
          if (sb_.size() >= kMaxSubnegotiation) {
            fault_ = Fault::kLongSubnegotiation;
          } else {
            sb_.push_back(kIac);
            state_ = State::kSub;
          }
        } else {
          // A command inside a subnegotiation ends it, as a server that
          // forgot its IAC SE would.
          sb_.clear();
          state_ = State::kData;
        }
        break;
    }
  }
  return n;
}

}  // namespace brunsvoll::telnet
