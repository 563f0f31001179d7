// The board's RTL as brunsvoll-board's engine (tools/board/rtl): the
// Verilated bv_board_core fed on its byte streams against the C++ board's
// engine, on the protocol's errors and a long stream of every kind
// (streams.h), the bytes read from the line in pieces of every size; the
// answers must be the same bytes, and the reports the same in number.
#include "tools/board/rtl/rtl_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "streams.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

class RtlEngine : public ::testing::Test {
 protected:
  // The model's ROM folder goes into the test's own folder.
  void SetUp() override {
    if (const char* tmp = std::getenv("TMPDIR")) tmpdir_ = tmp;
    ASSERT_EQ(setenv("TMPDIR", dir_.path().c_str(), 1), 0);
  }
  void TearDown() override {
    if (tmpdir_)
      setenv("TMPDIR", tmpdir_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  std::unique_ptr<board::RtlEngine> Make() {
    std::string error;
    auto engine = board::RtlEngine::Make(error);
    EXPECT_NE(engine, nullptr) << error;
    EXPECT_EQ(Entries(dir_.path()).size(), 0u) << "the ROM's folder is removed again";
    return engine;
  }

  TempDir dir_;
  std::optional<std::string> tmpdir_;
};

TEST_F(RtlEngine, TheProtocolsErrorsAreHandledAsTheCppEngineHandlesThem) {
  for (const std::size_t piece : {1u, 9u, 521u, 4096u}) {
    for (const StreamCase& c : ProtocolCases()) {
      const Outcome board = Board(c.stream);
      const auto engine = Make();
      ASSERT_NE(engine, nullptr);
      EXPECT_EQ(Play(*engine, c.stream, piece), board)
          << c.what << ", read " << piece << " bytes at a time (the board: " << board << ")";
    }
  }
}

TEST_F(RtlEngine, LongStreamsOfEveryKindAreAnsweredAsTheCppEngineAnswersThem) {
  for (const unsigned seed : {7u, 11u, 12u}) {
    const Stream stream = LongStream(seed);
    const Outcome board = Board(stream);
    ASSERT_GT(board.frames, 5) << "the stream holds good frames";
    for (const std::size_t piece : {1u, 100u, 4096u}) {
      const auto engine = Make();
      ASSERT_NE(engine, nullptr);
      EXPECT_EQ(Play(*engine, stream, piece), board)
          << "seed " << seed << ", read " << piece << " bytes at a time (the board: " << board
          << ")";
    }
  }
}

// Each read is answered at once: the model runs until the answers it owes
// are out, about 2050 cycles a frame, and no longer.
TEST_F(RtlEngine, AnAnswerLeavesTheEngineWholeWithTheReadThatCompletesItsFrame) {
  const auto engine = Make();
  ASSERT_NE(engine, nullptr);
  std::mt19937 r(3);
  const Stream frame = Join({Header(128), Words(128, r)});
  std::vector<std::uint8_t> bytes(frame.begin(), frame.end());
  EXPECT_EQ(engine->Feed(std::span(bytes).first(520)).size(), 0u);
  const std::uint64_t before = engine->cycles();
  const auto answers = engine->Feed(std::span(bytes).last(1));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].size(), 1024u);
  EXPECT_LT(engine->cycles() - before, 2100u);
  EXPECT_EQ(engine->TakeReports(), std::vector<std::string>{});
  const std::uint64_t idle = engine->cycles();
  EXPECT_EQ(engine->Feed({}).size(), 0u);
  EXPECT_EQ(engine->cycles(), idle) << "nothing owed: no cycle run";
}

TEST_F(RtlEngine, ItsReportsSayWhatTheRtlTells) {
  const auto engine = Make();
  ASSERT_NE(engine, nullptr);
  std::mt19937 r(5);
  const Stream stream = Join({{'x', 'y'}, Header(3), Words(3, r), Header(5000), {0x33, 0x00}});
  const std::vector<std::uint8_t> bytes(stream.begin(), stream.end());
  EXPECT_EQ(engine->Feed(bytes).size(), 0u);
  engine->Idle();
  EXPECT_EQ(engine->TakeReports(),
            (std::vector<std::string>{
                "2 bytes that form no frame, ignored",
                "a frame of other than 128 words was ignored: the board transforms frames of 128 "
                "words",
                "a frame header announced over 2045 words, more than an image can hold; its 9 "
                "bytes form no frame",
                "an incomplete frame was dropped"}));
}

}  // namespace
}  // namespace brunsvoll::testing
