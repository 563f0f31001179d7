// The RTL's frame receiver and answer sender against the virtual board's
// C++: byte streams with the protocol's errors (bytes that form no frame,
// headers over the largest count, frames of other counts, frames cut off by
// the line going quiet) played into bv_board_core under Icarus Verilog
// (tests/hdl/tb_stream.v) and into the board's FrameParser and transform;
// the answers must be the same bytes, and the reports the same in number
// (tests/hdl/streams.h).
#include <gtest/gtest.h>

#include <sstream>

#include "campaign/vectors.h"
#include "fft/twiddle_table.h"
#include "icarus.h"
#include "streams.h"

namespace brunsvoll::testing {
namespace {

class RtlProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = MissingTools({IVERILOG, VVP});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    dir_.Write(campaign::kTwiddleRomFile, TwiddleRomHex());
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
        counts >> o.junk >> o.oversize >> o.ignored >> o.dropped >> o.frames;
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
  for (const StreamCase& c : ProtocolCases()) {
    const Outcome board = Board(c.stream);
    EXPECT_EQ(Rtl(c.stream), board) << c.what << " (the board: " << board << ")";
  }
}

TEST_F(RtlProtocol, ALongStreamOfEveryKindIsAnsweredAsTheVirtualBoardAnswersIt) {
  const Stream stream = LongStream(7);
  const Outcome board = Board(stream);
  ASSERT_GT(board.answers.size(), 10 * 1024u) << "the stream holds good frames";
  EXPECT_EQ(Rtl(stream), board) << "the board: " << board;
}

}  // namespace
}  // namespace brunsvoll::testing
