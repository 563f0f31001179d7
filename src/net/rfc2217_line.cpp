/*
 * Carries serial data over Telnet and sets the remote port's line settings by RFC 2217 commands.
 * Incoming bytes pass through Take, which decodes them in place, while the decoder calls ComPort
 * back to record the server's answers. Start and Apply send settings through Send and wait in
 * Await, which puts aside data that Read later hands out first. Everything written after the
 * greeting shares `owed_` under `write_mutex_`, so a command or escape cut short is finished
 * before other bytes follow. Start must succeed before the line is used.
 */
#include "net/rfc2217_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/tcp.h"

namespace brunsvoll {
namespace {

using Clock = std::chrono::steady_clock;
namespace tn = telnet;

// RFC 2217's commands from the client; the server answers each with the
// command plus 100.
constexpr std::uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                       kSetControl = 5, kAnswer = 100, kSignature = 0;
constexpr char kSignatureText[] = "Brunsvoll";

std::uint8_t ParityCode(Parity p) { return p == Parity::kNone ? 1 : p == Parity::kOdd ? 2 : 3; }
std::uint8_t FlowCode(FlowControl f) {
  return f == FlowControl::kNone ? 1 : f == FlowControl::kXonXoff ? 2 : 3;
}

// The values `line` sends, in the order of ComSetting.
std::array<std::uint32_t, 5> Asked(const LineSettings& line) {
  // A command's value sits at index command - 1 (the rate, command 1, at 0; flow control, command
  // 5, at 4). Send relies on this order to check answers and to name the refused setting.
  return {line.baud, static_cast<std::uint32_t>(line.data_bits), ParityCode(line.parity),
          static_cast<std::uint32_t>(line.stop_bits), FlowCode(line.flow)};
}

// Reads a big-endian number: 00 01 C2 00 gives 115200. An empty value gives 0 and bytes beyond
// four push the first ones out, so Send checks the length as well.
std::uint32_t Value(const std::vector<std::uint8_t>& v) {
  std::uint32_t x = 0;
  for (const std::uint8_t b : v) x = (x << 8) | b;
  return x;
}

std::string ParityName(std::uint32_t code) {
  switch (code) {
    case 1:
      return "no parity";
    case 2:
      return "odd parity";
    case 3:
      return "even parity";
    case 4:
      return "mark parity";
    case 5:
      return "space parity";
  }
  return "parity " + std::to_string(code);
}

std::string FlowName(std::uint32_t code) {
  switch (code) {
    case 1:
      return "no flow control";
    case 2:
      return "XON/XOFF flow control";
    case 3:
      return "RTS/CTS flow control";
  }
  return "flow control " + std::to_string(code);
}

std::string StopName(std::uint32_t code) {
  if (code == 3) return "1.5 stop bits";
  return std::to_string(code) + (code == 1 ? " stop bit" : " stop bits");
}

}  // namespace

std::string RefusalText(const NetAddress& address, const SettingRefusal& r) {
  std::string kept, asked;
  switch (r.setting) {
    case ComSetting::kBaud:
      kept = std::to_string(r.reported) + " baud";
      asked = std::to_string(r.asked);
      break;
    case ComSetting::kDataBits:
      kept = std::to_string(r.reported) + " data bits";
      asked = std::to_string(r.asked);
      break;
    case ComSetting::kParity:
      kept = ParityName(r.reported);
      // Keeps the first word, so that "odd parity" becomes "odd" after the kept value has already
      // said "parity".
      asked = ParityName(r.asked).substr(0, ParityName(r.asked).find(' '));
      break;
    case ComSetting::kStopBits:
      kept = StopName(r.reported);
      asked = std::to_string(r.asked);
      break;
    case ComSetting::kFlow:
      kept = FlowName(r.reported);
      asked = FlowName(r.asked);
      asked = asked.substr(0, asked.rfind(" flow control"));
      break;
  }
  return "the server " + ServerText(address) + " kept " + kept + "; " + asked + " asked";
}

Rfc2217Line::Rfc2217Line(int fd, NetAddress address) : NetLine(fd, std::move(address)) {}

// Called by the decoder from within Take. Commands 100 to 112 fit `answers_`; others are ignored,
// and a repeated answer replaces the earlier one.
void Rfc2217Line::ComPort(std::uint8_t command, std::span<const std::uint8_t> value) {
  if (command >= kAnswer && command - kAnswer < static_cast<int>(answers_.size()))
    answers_[command - kAnswer] = std::vector<std::uint8_t>(value.begin(), value.end());
  // The server asks for this end's signature.
  if (command == kAnswer + kSignature && value.empty()) {
    // The reply is only queued here; Take sends it through FlushReplies once the whole piece is
    // decoded. strlen leaves the terminating zero out of the signature.
    const std::vector<std::uint8_t> c = tn::ComPortCommand(
        kSignature, std::span(reinterpret_cast<const std::uint8_t*>(kSignatureText),
                              std::strlen(kSignatureText)));
    replies_.insert(replies_.end(), c.begin(), c.end());
  }
}

// Replies go behind whatever is already owed, because the socket may have stopped in the middle of
// a command. The deadline is now, so that reading does not wait for a full socket; what remains in
// `owed_` goes out first at the next send.
void Rfc2217Line::FlushReplies() {
  if (replies_.empty()) return;
  std::lock_guard lock(write_mutex_);
  owed_.insert(owed_.end(), replies_.begin(), replies_.end());
  replies_.clear();
  const Result<std::size_t> sent = SendAll(fd_, owed_, Clock::now());
  owed_.erase(owed_.begin(), owed_.begin() + static_cast<std::ptrdiff_t>(sent.value));
}

// Decoding writes over its own input, so the data ends up in the first n bytes of `wire`; n is 0
// when the piece held only commands. A protocol fault stays set for the rest of the line's life.
std::size_t Rfc2217Line::Take(std::span<std::uint8_t> wire) {
  const std::size_t n = decoder_.Decode(wire, wire.data(), replies_, *this);
  if (decoder_.fault() != tn::Decoder::Fault::kNone) protocol_fault_ = true;
  FlushReplies();
  return n;
}

// `done` is tested before each read, so an answer that has already arrived costs no wait. A read
// of 0 bytes means the deadline passed; the server's close comes as an error instead.
template <class Done>
ComPortFault Rfc2217Line::Await(Done done, Clock::time_point deadline, int& error) {
  std::array<std::uint8_t, 4096> buf;
  while (!done()) {
    if (protocol_fault_) return ComPortFault::kProtocol;
    const Result<std::size_t> r = ReceiveSome(fd_, buf, deadline);
    if (!r) {
      error = r.error;
      return ComPortFault::kConnection;
    }
    if (r.value == 0) return ComPortFault::kNoAnswer;
    const std::size_t n = Take(std::span(buf.data(), r.value));
    // Data that came meanwhile waits for the next read, as far as the
    // bound allows.
    if (held_at_ == held_.size()) {
      held_.clear();
      held_at_ = 0;
    }
    // With 65000 bytes held and 4096 new ones, 536 are kept and the rest dropped. The inner min
    // keeps the unsigned subtraction from wrapping.
    const std::size_t keep = std::min(n, kHeldLimit - std::min(kHeldLimit, held_.size()));
    held_.insert(held_.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(keep));
  }
  // The piece that completed `done` may also have broken the protocol, and then the fault wins.
  return protocol_fault_ ? ComPortFault::kProtocol : ComPortFault::kNone;
}

ComPortFault Rfc2217Line::Send(const LineSettings& line, int& error,
                               std::optional<SettingRefusal>& refusal) {
  const auto asked = Asked(line);
  const std::uint8_t baud[4] = {
      static_cast<std::uint8_t>(line.baud >> 24), static_cast<std::uint8_t>(line.baud >> 16),
      static_cast<std::uint8_t>(line.baud >> 8), static_cast<std::uint8_t>(line.baud)};
  std::vector<std::uint8_t> commands = tn::ComPortCommand(kSetBaudRate, baud);
  const std::uint8_t codes[][2] = {{kSetDataSize, static_cast<std::uint8_t>(asked[1])},
                                   {kSetParity, static_cast<std::uint8_t>(asked[2])},
                                   {kSetStopSize, static_cast<std::uint8_t>(asked[3])},
                                   {kSetControl, static_cast<std::uint8_t>(asked[4])}};
  for (const auto& c : codes) {
    const std::vector<std::uint8_t> one = tn::ComPortCommand(c[0], std::span(&c[1], 1));
    commands.insert(commands.end(), one.begin(), one.end());
  }
  // Answers of an earlier exchange must go before the commands are sent, or Await would finish at
  // once on old values.
  for (std::uint8_t c = kSetBaudRate; c <= kSetControl; ++c) answers_[c].reset();
  const auto start = Clock::now();
  const auto deadline = start + kNetAnswerTimeout;
  {
    // The lock ends with this block: Await reaches FlushReplies, which takes the same mutex, and
    // holding it there would deadlock. A send cut short by the deadline is no error here; its rest
    // stays owed and Await reports the missing answers.
    std::lock_guard lock(write_mutex_);
    owed_.insert(owed_.end(), commands.begin(), commands.end());
    const Result<std::size_t> sent = SendAll(fd_, owed_, deadline);
    owed_.erase(owed_.begin(), owed_.begin() + static_cast<std::ptrdiff_t>(sent.value));
    if (!sent) {
      error = sent.error;
      return ComPortFault::kConnection;
    }
  }
  const ComPortFault fault = Await(
      [this] {
        for (std::uint8_t c = kSetBaudRate; c <= kSetControl; ++c)
          if (!answers_[c]) return false;
        return true;
      },
      deadline, error);
  if (fault != ComPortFault::kNone) return fault;
  // Rounded up, so 12.3 ms counts as 13. It spans sending and all five answers, and RoundTrip uses
  // it.
  answer_time_ = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - start);
  for (std::uint8_t c = kSetBaudRate; c <= kSetControl; ++c) {
    const std::uint32_t reported = Value(*answers_[c]);
    // The length must fit too: data bits answered as 00 08 have the value 8 but are refused. The
    // first mismatch in command order is the one reported.
    const bool size_ok = c == kSetBaudRate ? answers_[c]->size() == 4 : answers_[c]->size() == 1;
    if (!size_ok || reported != asked[c - 1]) {
      refusal = SettingRefusal{static_cast<ComSetting>(c - 1), reported, asked[c - 1]};
      return ComPortFault::kSetting;
    }
  }
  return ComPortFault::kNone;
}

ComPortFault Rfc2217Line::Start(const LineSettings& line, int& error,
                                std::optional<SettingRefusal>& refusal) {
  const std::vector<std::uint8_t> greeting = tn::Greeting();
  decoder_.Offered();
  const auto deadline = Clock::now() + kNetAnswerTimeout;
  {
    std::lock_guard lock(write_mutex_);
    // Nothing can be owed yet, so the greeting is sent directly, and a partly sent one ends the
    // attempt as a timeout.
    const Result<std::size_t> sent = SendAll(fd_, greeting, deadline);
    if (!sent || sent.value != greeting.size()) {
      error = sent ? ETIMEDOUT : sent.error;
      return ComPortFault::kConnection;
    }
  }
  // Either reply ends the wait; which one it was is sorted out below.
  const ComPortFault offered = Await(
      [this] { return decoder_.Us(tn::kComPort) || decoder_.ComPortRefused(); }, deadline, error);
  if (offered != ComPortFault::kNone) return offered;
  if (decoder_.ComPortRefused()) return ComPortFault::kRefused;
  const ComPortFault sent = Send(line, error, refusal);
  if (sent == ComPortFault::kNone) settings_ = line;
  return sent;
}

Result<std::size_t> Rfc2217Line::Read(std::span<std::uint8_t> into,
                                      std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::size_t got = std::min(into.size(), held_.size() - held_at_);
  std::copy_n(held_.begin() + static_cast<std::ptrdiff_t>(held_at_), got, into.begin());
  held_at_ += got;
  // Bytes already read are returned without the error, so they are not lost; the next call meets
  // the failure again with nothing in hand and reports it.
  const auto failed = [&got](int error) { return Result<std::size_t>{got > 0 ? 0 : error, got}; };
  while (got < into.size()) {
    if (protocol_fault_) return failed(EPROTO);
    const Result<std::size_t> r = ReceiveSome(fd_, into.subspan(got), deadline);
    if (!r) return failed(r.error);
    if (r.value == 0) break;
    // Fewer bytes may come out than were received, even none, so the loop goes on until the span
    // is full or time is up.
    got += Take(into.subspan(got, r.value));
    if (Clock::now() >= deadline) break;
  }
  return {0, got};
}

Result<std::size_t> Rfc2217Line::Write(std::span<const std::uint8_t> data,
                                       std::chrono::milliseconds timeout) {
  std::lock_guard lock(write_mutex_);
  const auto deadline = Clock::now() + timeout;
  // What is owed goes whole before any data, so that no command is cut.
  if (!owed_.empty()) {
    const Result<std::size_t> sent = SendAll(fd_, owed_, deadline);
    owed_.erase(owed_.begin(), owed_.begin() + static_cast<std::ptrdiff_t>(sent.value));
    if (!sent) return {sent.error, 0};
    // Time ran out on owed bytes: no error, but none of the caller's data was taken.
    if (!owed_.empty()) return {0, 0};
  }
  wire_.clear();
  tn::Escape(data, wire_);
  const Result<std::size_t> sent = SendAll(fd_, wire_, deadline);
  // The data bytes whose wire form has begun are taken; a doubled IAC cut
  // after its first half owes its second.
  std::size_t count = 0, at = 0;
  // Data 41 FF 42 becomes 41 FF FF 42 on the wire. If 2 bytes were sent, 41 and FF count as taken
  // and one FF is owed; were FF not counted, the caller would send it again after its first half.
  for (const std::uint8_t b : data) {
    if (at >= sent.value) break;
    const std::size_t size = b == tn::kIac ? 2 : 1;
    ++count;
    if (at + size > sent.value) {
      owed_.push_back(tn::kIac);
      break;
    }
    at += size;
  }
  return {sent.error, count};
}

ApplyResult Rfc2217Line::Apply(const LineSettings& line) {
  const LineSettings kept = settings_.value_or(LineSettings{});
  if (!IsValid(line)) return {EINVAL, ApplyStep::kBuild, kept};
  refusal_.reset();
  int error = 0;
  std::optional<SettingRefusal> refusal;
  const ComPortFault fault = Send(line, error, refusal);
  if (fault == ComPortFault::kNone) {
    settings_ = line;
    return {};
  }
  // A refused setting leaves `error` at 0 and so becomes kNoReason; its values are kept in
  // `refusal_` for the failure text.
  ApplyResult result{fault == ComPortFault::kNoAnswer   ? ETIMEDOUT
                     : fault == ComPortFault::kProtocol ? EPROTO
                     : error != 0                       ? error
                                                        : kNoReason,
                     ApplyStep::kWrite, kept};
  if (fault == ComPortFault::kSetting) {
    refusal_ = refusal;
    // What the server took of the change is undone.
    int ignored = 0;
    std::optional<SettingRefusal> again;
    // The five commands go out together, so the server may have taken some beside the refused one.
    // The outcome is ignored, as `result` already tells the failure, but this can add a second
    // wait for answers.
    Send(kept, ignored, again);
  }
  return result;
}

std::string Rfc2217Line::ApplyFailureDetail(const ApplyResult& result,
                                            const LineSettings& asked) const {
  if (result.failed == ApplyStep::kBuild)
    return "These settings cannot be given to a port: " + DescribeLineSettings(asked);
  std::string why;
  // `refusal_` belongs to the latest Apply, so `result` must come from that call too.
  if (refusal_)
    why = RefusalText(address_, *refusal_);
  else if (result.error == ETIMEDOUT)
    why = "the server " + ServerText(address_) + " did not answer the settings within " +
          std::to_string(kNetAnswerTimeout.count() / 1000) + " s";
  else
    why = LossText(result.error);
  return "The port did not take " + DescribeLineSettings(asked) + " (" + why + "). It keeps " +
         DescribeLineSettings(result.kept) + ".";
}

std::string Rfc2217Line::LossText(int error) const {
  if (error == EPROTO && protocol_fault_)
    return "the server " + ServerText(address_) +
           " broke the Telnet protocol: a subnegotiation longer than " +
           std::to_string(tn::kMaxSubnegotiation) + " bytes";
  return NetLine::LossText(error);
}

std::chrono::milliseconds Rfc2217Line::RoundTrip() const {
  // A server slow to answer settings counts as slow even when TCP is quick: 40 ms for the answers
  // and 2 ms measured give 40.
  return std::max(answer_time_, NetLine::RoundTrip());
}

}  // namespace brunsvoll
