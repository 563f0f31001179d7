// The RTL's frame receiver and answer sender against the virtual board's
// C++: byte streams with the protocol's errors (bytes that form no frame,
// headers over the largest count, frames of other counts, frames cut off by
// the line going quiet) played into bv_board_core under Icarus Verilog
// (tests/hdl/tb_stream.v) and into the board's FrameParser and transform;
// the answers must be the same bytes, and the reports the same in number.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "campaign/vectors.h"
#include "icarus.h"
#include "tools/board/board.h"

namespace brunsvoll::testing {
namespace {

constexpr int kQuiet = 0x100;  // the line goes quiet
using Stream = std::vector<int>;

Stream Join(std::initializer_list<Stream> parts) {
  Stream s;
  for (const Stream& p : parts) s.insert(s.end(), p.begin(), p.end());
  return s;
}

Stream Header(std::uint32_t count, std::uint32_t address = 0x8000) {
  Stream s{0x33};
  for (const std::uint32_t v : {address, count})
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<int>(v >> shift & 0xFF));
  return s;
}

// `n` words of random samples (a start byte among them now and then).
Stream Words(std::size_t n, std::mt19937& random) {
  Stream s;
  for (std::size_t i = 0; i < 4 * n; ++i) s.push_back(static_cast<int>(random() % 256));
  return s;
}

Stream Junk(std::size_t n, std::mt19937& random) {
  Stream s;
  while (s.size() < n)
    if (const int b = static_cast<int>(random() % 256); b != 0x33) s.push_back(b);
  return s;
}

struct Outcome {
  std::vector<std::uint8_t> answers;
  int junk = 0, oversize = 0, ignored = 0, dropped = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << o.answers.size() << " answer bytes, reports: " << o.junk << " junk, " << o.oversize
             << " oversize, " << o.ignored << " ignored, " << o.dropped << " dropped";
}

// What the virtual board makes of the stream.
Outcome Board(const Stream& stream) {
  Outcome o;
  board::FrameParser parser;
  std::vector<std::string> reports;
  for (const int token : stream) {
    if (token == kQuiet) {
      parser.Idle();
      continue;
    }
    const std::uint8_t byte = static_cast<std::uint8_t>(token);
    for (const board::Frame& frame : parser.Feed({&byte, 1})) {
      const auto answer = board::Answer(frame, reports);
      o.answers.insert(o.answers.end(), answer.begin(), answer.end());
    }
  }
  parser.Idle();
  for (const auto& r : parser.TakeReports()) reports.push_back(r);
  for (const std::string& r : reports) {
    if (r.find("that form no frame") != std::string::npos) o.junk += std::stoi(r);
    if (r.find("more than an image can hold") != std::string::npos) ++o.oversize;
    if (r.find("was ignored") != std::string::npos) ++o.ignored;
    if (r.find("incomplete frame") != std::string::npos) ++o.dropped;
  }
  return o;
}

class RtlProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = MissingTools({IVERILOG, VVP});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    dir_.Write(campaign::kTwiddleRomFile, campaign::TwiddleRomHex());
    std::string log;
    vvp_ = BuildBench(dir_, "tb_stream", Sources(), log);
    ASSERT_NE(vvp_, "") << log;
  }

  static std::vector<std::string> Sources() {
    std::vector<std::string> s{BenchSource("tb_stream.v")};
    for (const std::string& f : HdlSources()) s.push_back(f);
    return s;
  }

  // What the RTL makes of the stream.
  Outcome Rtl(const Stream& stream) {
    std::string text;
    char token[8];
    for (const int t : stream) {
      std::snprintf(token, sizeof token, "%03x\n", t);
      text += token;
    }
    dir_.Write("stream.hex", text);
    const ProcessResult r = RunBench(vvp_, {"+stream=stream.hex", "+out=out.txt"}, dir_.path(), 60);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    Outcome o;
    std::istringstream out(ReadFile(dir_ / "out.txt"));
    for (std::string line; std::getline(out, line);) {
      if (line.starts_with("reports ")) {
        std::istringstream counts(line.substr(8));
        counts >> o.junk >> o.oversize >> o.ignored >> o.dropped;
      } else {
        o.answers.push_back(static_cast<std::uint8_t>(std::stoul(line, nullptr, 16)));
      }
    }
    return o;
  }

  TempDir dir_;
  std::string vvp_;
};

TEST_F(RtlProtocol, TheProtocolsErrorsAreHandledAsTheVirtualBoardHandlesThem) {
  std::mt19937 r(30);
  const auto good = [&r] { return Join({Header(128), Words(128, r)}); };
  const struct {
    const char* what;
    Stream stream;
  } cases[] = {
      {"a frame alone", good()},
      {"bytes before a start byte", Join({Junk(7, r), good()})},
      {"a header over 2045 words, then a frame", Join({Header(2046), good()})},
      {"start bytes inside a header over the count are not searched",
       Join({Header(0xFFFFFFFF, 0x33333333), good()})},
      {"a frame of 2045 words is read to its end", Join({Header(2045), Words(2045, r), good()})},
      {"frames of 0, 3, 127 and 129 words are answered with nothing",
       Join({Header(0), Header(3), Words(3, r), Header(127), Words(127, r), Header(129),
             Words(129, r), good()})},
      {"a frame cut off in its header", Join({{0x33, 0x00, 0x00}, {kQuiet}, good()})},
      {"a frame cut off in its words",
       Join({Header(128), Words(50, r), {0x12, 0x34}, {kQuiet}, good()})},
      {"a quiet line with nothing begun", Join({Junk(3, r), {kQuiet}, {kQuiet}, good()})},
      {"a quiet line after a whole frame", Join({good(), {kQuiet}, good()})},
      {"three frames back to back", Join({good(), good(), good()})},
  };
  for (const auto& c : cases) {
    const Outcome board = Board(c.stream);
    EXPECT_EQ(Rtl(c.stream), board) << c.what << " (the board: " << board << ")";
  }
}

TEST_F(RtlProtocol, ALongStreamOfEveryKindIsAnsweredAsTheVirtualBoardAnswersIt) {
  std::mt19937 r(7);
  Stream stream;
  for (int piece = 0; piece < 60; ++piece) {
    Stream p;
    switch (r() % 7) {
      case 0:
        p = Junk(1 + r() % 5, r);
        break;
      case 1:
        p = Header(2046 + r() % 100000);
        break;
      case 2: {
        const std::uint32_t n = r() % 200;
        p = Join({Header(n), Words(n, r)});
        break;
      }
      case 3:
        p = Join({Header(128), Words(r() % 128, r), {kQuiet}});
        break;
      case 4:
        p = {kQuiet};
        break;
      default:
        p = Join({Header(128, static_cast<std::uint32_t>(r())), Words(128, r)});
        break;
    }
    stream.insert(stream.end(), p.begin(), p.end());
  }
  const Outcome board = Board(stream);
  ASSERT_GT(board.answers.size(), 10 * 1024u) << "the stream holds good frames";
  EXPECT_EQ(Rtl(stream), board) << "the board: " << board;
}

}  // namespace
}  // namespace brunsvoll::testing
