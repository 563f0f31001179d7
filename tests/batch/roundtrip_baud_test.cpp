// The job against the virtual board at 115200 baud: the port settings set
// through the dialog, the board started with --baud 115200. At a rate the
// board does not listen at, it hears nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "board.h"
#include "board_process.h"
#include "run_process.h"
#include "tempdir.h"
#include "tools/board/board.h"

namespace brunsvoll::testing {
namespace {

// SETTINGS marks the place just before Button4 connects, so the port opens with the new settings.
// The text put there must be empty or end with a line feed, or it would run into "press Button4".
// The wait gives the board time to answer before Button5 reads.
const char kJob[] =
    "check CheckBox2\ncheck CheckBox7\n"
    "press Button16\npress Button15\npress Button14\n"
    "set Edit1 fft_01_80auto.asm\nset Edit3 fft_01_80auto.bin\npress Button2\n"
    "SETTINGS"
    "press Button4\npress Button3\n"
    "wait 600\n"
    "press Button5\n";

std::string Job(const std::string& settings) {
  std::string job = kJob;
  // The 8 is the length of the word SETTINGS; empty text simply removes the marker.
  job.replace(job.find("SETTINGS"), 8, settings);
  return job;
}

// The bytes of the last hex-dump listing of `lines` lines in the log.
std::string ListedBytes(const std::string& out, std::size_t lines) {
  std::vector<std::string> all;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  // A log that is too short gives an empty result, so the comparison fails instead of the
  // subtraction below wrapping around.
  if (all.size() < lines) return "";
  std::string hex;
  for (std::size_t i = all.size() - lines; i < all.size(); ++i) hex += all[i];
  return HexToBytes(hex);
}

TEST(RoundTripAt115200, TheBoardsAnswerIsItsFftOfTheImage) {
  TempDir dir;
  BoardProcess board(dir, {"--baud", "115200"});
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  const auto r =
      RunBatch(Job("settings baud=115200\npress Portsettings1\nprint PortSettings\n"), dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "status: Arrays fft_r and fft_i have been filled in\n"
            "status: File fft_01_80auto.asm has been generated\n"
            "status: 521 bytes converted to binary\n"
            "print: PortSettings=baud=115200 data=8 parity=none stop=1 flow=none\n"
            "status: 521 bytes transmitted\n"
            "status: 1024 bytes read\n");

  const std::string image = ReadFile(dir / "fft_01_80auto.bin");
  // 521 is 9 leading bytes plus 128 words of 4 bytes; the loop below reads up to index 9 + 4 * 127
  // + 3 = 520.
  ASSERT_EQ(image.size(), 521u);
  std::array<std::uint32_t, 128> words{};
  for (std::size_t i = 0; i < 128; ++i)
    for (std::size_t b = 0; b < 4; ++b)
      words[i] = words[i] << 8 | static_cast<std::uint8_t>(image[9 + 4 * i + b]);
  const auto expected = board::EncodeBins(board::BoardFft(words));
  EXPECT_EQ(ListedBytes(r.out, 33), std::string(expected.begin(), expected.end()));
}

TEST(RoundTripAt115200, AtAnotherRateTheBoardHearsNothing) {
  TempDir dir;
  BoardProcess board(dir, {"--baud", "115200"});
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");
  // With no settings the port stays at 19200 baud while the board listens at 115200. Sending still
  // reports success, and only the empty reception shows the mismatch.
  const auto r = RunBatch(Job(""), dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("status: 521 bytes transmitted\nstatus: Zero bytes read\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(ReadFile(dir / "err").find("the line runs at 19200 baud"), std::string::npos)
      << ReadFile(dir / "err");
}

}  // namespace
}  // namespace brunsvoll::testing
