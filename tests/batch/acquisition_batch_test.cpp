// brunsvoll-batch sets the acquisition interval through its entry dialog, as
// it answers the others, and acquires at it; the dump of an answer that comes
// in many ticks keeps the answer's words whole.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include "board.h"
#include "board_process.h"
#include "run_process.h"
#include "tempdir.h"
#include "tools/board/board.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;

TEST(AcquisitionBatch, EnterAnswersTheIntervalDialogAndTheTicksComeAtIt) {
  TempDir dir;
  Board board;
  std::atomic<bool> finished{false};
  std::thread answer([&] {
    while (!finished) {
      int on = 0;
      if (ioctl(board.line(), TIOCGEXCL, &on) == 0 && on) {
        board.Send("\x0A\x0B\x0C");
        return;
      }
      std::this_thread::sleep_for(5ms);
    }
  });
  std::string script =
      "enter 5\n"
      "press Acquisitioninterval1\n"
      "enter 20\n"
      "press Acquisitioninterval1\n"
      "press Acquisitioninterval1\n"  // no text queued: cancelled
      "set Edit4 PORT\n"
      "press Button4\n"
      "press Button6\n"
      "wait 400\n"
      "press Button7\n";
  script.replace(script.find("PORT"), 4, board.name());
  const auto r = RunBatch(script, dir.path());
  finished = true;
  answer.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0A0B0C\n");
  const std::string enter =
      "enter: Acquisition interval: Milliseconds from one read of \"Start Acq\" to the next (20 "
      "to 1000):\n";
  const std::string head = enter +
                           "message: Error: Acquisition interval must be from 20 to 1000 ms\n" +
                           enter + "status: Acquisition interval 20 ms\n" + enter;
  EXPECT_EQ(r.err.substr(0, head.size()), head);
  EXPECT_NE(r.err.find("status: 3 bytes read\n", head.size()), std::string::npos) << r.err;
  std::size_t ticks = 0;
  for (std::size_t at = 0; (at = r.err.find("status: Zero bytes read\n", at)) != std::string::npos;
       ++at)
    ++ticks;
  EXPECT_GE(ticks, 5u) << "a tick every 20 ms in the wait of 400 ms\n" << r.err;
}

// A frame of full-scale noise: its 256 answer words differ from each other,
// so a word listed a byte off is never the word at its place.
std::vector<std::uint32_t> NoiseWords(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::uint32_t> word;
  std::vector<std::uint32_t> words(128);
  for (std::uint32_t& w : words) w = word(random);
  return words;
}

std::string FrameFile(const std::vector<std::uint32_t>& words) {
  std::string bytes = "\x33";
  const auto put = [&bytes](std::uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(word >> shift);
  };
  put(0x8000);
  put(128);
  for (const std::uint32_t w : words) put(w);
  return bytes;
}

std::string HexOf(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const std::uint8_t b : bytes) hex.append({kDigits[b >> 4], kDigits[b & 15]});
  return hex;
}

// At the line rate a tick every 20 ms takes the answer in pieces of about
// 38 bytes, most of them ending inside a word. Every group of 8 digits in the
// log is still a word of the answer: the one at its place in the answer, in
// its column of the line (11 characters a group).
TEST(AcquisitionBatch, AnAnswerInManyTicksIsListedInWholeWordsAtTheirPlaces) {
  TempDir dir;
  BoardProcess board(dir);  // at the line rate, linked as COM7 in the folder
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  const std::vector<std::uint32_t> words = NoiseWords(27);
  dir.Write("noise.bin", FrameFile(words));
  std::array<std::uint32_t, 128> frame{};
  std::copy(words.begin(), words.end(), frame.begin());
  const std::string answer = HexOf(board::EncodeBins(board::BoardFft(frame)));
  ASSERT_EQ(answer.size(), 2048u);

  const auto r = RunBatch(
      "enter 20\npress Acquisitioninterval1\npress Button4\n"
      "set Edit3 noise.bin\npress Button9\npress Button6\nwait 1500\npress Button7\n"
      "press Button5\n",
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t receptions = 0;
  for (std::size_t at = 0; (at = r.err.find(" bytes read\n", at)) != std::string::npos; ++at)
    ++receptions;
  EXPECT_GT(receptions, 5u) << "the answer came in many ticks\n" << r.err;

  // The log holds only what came after the transmission.
  std::string digits;  // every digit listed, in order
  std::size_t groups = 0;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) {
    for (std::size_t at = 0; at < line.size();) {
      if (!std::isxdigit(static_cast<unsigned char>(line[at]))) {
        ++at;
        continue;
      }
      const std::size_t end = std::min(line.find(' ', at), line.size());
      const std::string run = line.substr(at, end - at);
      if (run.size() == 8) {
        ++groups;
        const std::size_t place = digits.size() / 8;  // the word's index in the answer
        EXPECT_EQ(digits.size() % 8, 0u)
            << "a group of 8 digits across two words: " << run << " in\n"
            << line;
        EXPECT_EQ(at, 11 * (place % 8)) << "word " << place << " out of its column:\n" << line;
        EXPECT_EQ(run, answer.substr(digits.size(), 8)) << "word " << place << ":\n" << line;
      }
      EXPECT_LE(run.size(), 8u) << line;
      digits += run;
      at = end;
    }
  }
  EXPECT_EQ(digits, answer) << "every byte of the answer listed once, in order";
  EXPECT_GE(groups, 128u) << "most words listed whole:\n" << r.out;
}

}  // namespace
}  // namespace brunsvoll::testing
