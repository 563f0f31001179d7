// The Telnet layer against byte sequences a server may send: data out whole
// and unescaped, however the wire is cut; every command kept out of the
// data and answered once; a subnegotiation bounded.
#include "net/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brunsvoll::testing {
namespace {

using namespace telnet;
using Bytes = std::vector<std::uint8_t>;

// ComPort copies the value out of its span behind the command byte, so an entry such as {107,
// 0x30} stays as it was delivered even when the buffer it came from is overwritten.
struct Recorder : Events {
  std::vector<Bytes> com_port;  // command, then value
  void ComPort(std::uint8_t command, std::span<const std::uint8_t> value) override {
    Bytes b{command};
    b.insert(b.end(), value.begin(), value.end());
    com_port.push_back(b);
  }
};

// Decodes `wire` in pieces of `piece` bytes, each in place as a read does.
Bytes DecodeInPieces(Decoder& d, Bytes wire, std::size_t piece, Bytes& replies, Recorder& r) {
  // `wire` is taken by value because Decode writes its output over the piece it reads; the
  // caller's sequence stays whole and can be decoded again with another piece size.
  Bytes data;
  for (std::size_t at = 0; at < wire.size(); at += piece) {
    const std::size_t n = std::min(piece, wire.size() - at);
    // Output goes to the start of the same piece, so `got` may not exceed `n`. The decoded bytes
    // are collected before the next piece is read.
    const std::size_t got = d.Decode(std::span(wire.data() + at, n), wire.data() + at, replies, r);
    EXPECT_LE(got, n);
    data.insert(data.end(), wire.begin() + static_cast<std::ptrdiff_t>(at),
                wire.begin() + static_cast<std::ptrdiff_t>(at + got));
  }
  return data;
}

TEST(Telnet, EveryDataByteComesBackWhateverTheWireIsCutInto) {
  Bytes data;
  // The loop gives each byte value four times, so four 255s in 1024 bytes; the tail adds four
  // more, three of them in a row. The wire is therefore 1029 + 8 = 1037 bytes.
  for (int i = 0; i < 4 * 256; ++i) data.push_back(static_cast<std::uint8_t>(i));
  data.insert(data.end(), {255, 255, 255, 0, 255});
  Bytes wire;
  Escape(data, wire);
  EXPECT_EQ(wire.size(), data.size() + 4 + 4) << "every 255 doubled, nothing else";
  // Commands between the data are taken out.
  Bytes mixed(wire.begin(), wire.begin() + 300);
  // The cut at 300 lies beyond the first doubled 255, at offsets 255 and 256, so the commands do
  // not split an escaped pair. They are 11 bytes, which makes the mixed wire 1048.
  const Bytes commands{kIac, 241, kIac, kSb, kComPort, 107, 0x30, kIac, kSe, kIac, 249};
  mixed.insert(mixed.end(), commands.begin(), commands.end());
  mixed.insert(mixed.end(), wire.begin() + 300, wire.end());
  // With pieces of one byte an IAC and the byte after it arrive in different calls, so the decoder
  // must carry its state between them; 4096 takes the whole wire in one call.
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
    Decoder d;
    Bytes replies;
    Recorder r;
    EXPECT_EQ(DecodeInPieces(d, mixed, piece, replies, r), data) << "pieces of " << piece;
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(r.com_port, (std::vector<Bytes>{{107, 0x30}})) << piece;
  }
}

TEST(Telnet, TheServersOffersAreTakenOrRefusedOnceAndNeverLoop) {
  // ser2net's first words, then the same again, then a change of mind.
  const struct {
    const char* name;
    Bytes wire;
    Bytes replies;
  } cases[] = {
      {"what was offered is agreed without an answer",
       {kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kSuppressGoAhead, kIac, kWill,
        kSuppressGoAhead, kIac, kDo, kComPort},
       {}},
      {"ECHO offered is refused", {kIac, kWill, kEcho}, {kIac, kDont, kEcho}},
      {"ECHO asked of us is refused", {kIac, kDo, kEcho}, {kIac, kWont, kEcho}},
      {"DONT for what is off needs no answer", {kIac, kDont, kEcho, kIac, kWont, kEcho}, {}},
      {"an option asked twice is answered once", {kIac, kDo, kBinary, kIac, kDo, kBinary}, {}},
      {"an unknown option is refused", {kIac, kDo, 24}, {kIac, kWont, 24}},
      {"BINARY switched off by the server is acknowledged",
       {kIac, kWill, kBinary, kIac, kWont, kBinary},
       {kIac, kDont, kBinary}},
  };
  for (const auto& c : cases) {
    Decoder d;
    // Offered() comes before any input: the cases that agree to an offered option expect no reply.
    d.Offered();
    Bytes replies;
    Recorder r;
    // The table is const and Decode writes in place, so it works on a copy.
    Bytes wire = c.wire;
    EXPECT_EQ(d.Decode(wire, wire.data(), replies, r), 0u) << c.name;
    EXPECT_EQ(replies, c.replies) << c.name;
  }
  Decoder d;
  d.Offered();
  Bytes replies;
  Recorder r;
  Bytes wire{kIac, kDo, kComPort, kIac, kWill, kBinary};
  d.Decode(wire, wire.data(), replies, r);
  EXPECT_TRUE(d.Us(kComPort));
  EXPECT_TRUE(d.Him(kBinary));
  EXPECT_FALSE(d.ComPortRefused());
  // `replies` was not cleared, so finding only the WONT at the end also shows that the agreement
  // above drew no answer.
  Bytes refuse{kIac, kDont, kComPort};
  d.Decode(refuse, refuse.data(), replies, r);
  EXPECT_TRUE(d.ComPortRefused());
  EXPECT_EQ(replies, (Bytes{kIac, kWont, kComPort}));
}

TEST(Telnet, ASubnegotiationLongerThanTheBoundIsAFaultNotMemory) {
  Decoder d;
  Bytes replies;
  Recorder r;
  Bytes wire{kIac, kSb, kComPort, 100};
  // The option byte, the command 100 and these bytes make exactly kMaxSubnegotiation between SB
  // and the closing IAC SE. The recorder does not get the option byte, hence one less below.
  wire.insert(wire.end(), kMaxSubnegotiation - 2, 'x');
  wire.insert(wire.end(), {kIac, kSe});
  Bytes copy = wire;
  d.Decode(copy, copy.data(), replies, r);
  EXPECT_EQ(d.fault(), Decoder::Fault::kNone) << "the bound itself is taken";
  ASSERT_EQ(r.com_port.size(), 1u);
  EXPECT_EQ(r.com_port[0].size(), kMaxSubnegotiation - 1);

  Bytes endless{kIac, kSb, kComPort, 106};
  endless.insert(endless.end(), 100000, 'x');
  // The same decoder goes on, and with no IAC SE in sight even this last byte must not come out as
  // data.
  endless.push_back('y');
  const std::size_t got = d.Decode(endless, endless.data(), replies, r);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(d.fault(), Decoder::Fault::kLongSubnegotiation);
  EXPECT_EQ(r.com_port.size(), 1u) << "never delivered";
}

TEST(Telnet, TheCommandsThisEndSends) {
  EXPECT_EQ(Greeting(),
            (Bytes{kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSuppressGoAhead, kIac,
                   kDo, kSuppressGoAhead, kIac, kWill, kComPort}));
  // 0x0001C200 is 115200, highest byte first.
  const Bytes rate{0x00, 0x01, 0xC2, 0x00};
  EXPECT_EQ(ComPortCommand(1, rate),
            (Bytes{kIac, kSb, kComPort, 1, 0x00, 0x01, 0xC2, 0x00, kIac, kSe}));
  // Left single, this 255 would pair with the closing IAC and read as an escaped data byte, and
  // the subnegotiation would not end.
  const Bytes iac{0x00, 0x00, 0x00, 0xFF};
  EXPECT_EQ(ComPortCommand(1, iac), (Bytes{kIac, kSb, kComPort, 1, 0, 0, 0, kIac, kIac, kIac, kSe}))
      << "a 255 in a value is doubled too";
}

}  // namespace
}  // namespace brunsvoll::testing
