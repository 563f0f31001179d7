// The whole job against the virtual board: generate "cos X" + "sin X", FFT,
// write the script, convert it, Connect, Send, Receive the board's answer,
// and compare the graphs of the reference and of the answer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <sstream>
#include <thread>

#include "board_process.h"
#include "run_process.h"
#include "tempdir.h"
#include "tools/board/board.h"

namespace brunsvoll::testing {
namespace {

// The hex-dump lines of one reception, turned back into bytes.
std::vector<std::uint8_t> HexDumpBytes(const std::string& listing) {
  std::vector<std::uint8_t> bytes;
  std::string digits;
  for (char c : listing)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The rows a curve of `color` covers in the column of sample k.
std::pair<int, int> CurveRows(const QImage& image, QRgb color, int k) {
  const int x = 40 + 10 * k;
  int top = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    if ((image.pixel(x, y) & 0xFFFFFF) != (color & 0xFFFFFF)) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  return {top, bottom};
}

TEST(RoundTrip, TheBoardsAnswerMatchesTheReference) {
  TempDir dir;
  BoardProcess board(dir);  // linked as COM7 in the folder, the default port
  ASSERT_TRUE(board.Running()) << ReadFile(dir / "err");

  const auto r = RunBatch(
      "check CheckBox2\ncheck CheckBox7\n"
      "press Button16\npress Button15\npress Button14\n"
      "set Edit1 fft_01_80auto.asm\nset Edit3 fft_01_80auto.bin\npress Button2\n"
      "press Button4\npress Button3\n"
      "wait 1500\n"
      "press Button5\n"
      // The reference: the FFT's rounded result, "IFFT" / "Input data".
      "press Button18\ncheck Form2.RadioButton4\npress Form2.Button1\nsave Form2 input-real.png\n"
      "press Button18\ncheck Form2.RadioButton4\nuncheck Form2.CheckBox1\ncheck Form2.CheckBox2\n"
      "press Form2.Button1\nsave Form2 input-imag.png\n"
      // The board's answer: "FFT" / "Converted data".
      "press Button18\ncheck Form2.RadioButton2\npress Form2.Button1\nsave Form2 answer-real.png\n"
      "press Button18\ncheck Form2.RadioButton2\nuncheck Form2.CheckBox1\ncheck Form2.CheckBox2\n"
      "press Form2.Button1\nsave Form2 answer-imag.png\n",
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "status: Arrays fft_r and fft_i have been filled in\n"
            "status: File fft_01_80auto.asm has been generated\n"
            "status: 521 bytes converted to binary\n"
            "status: 521 bytes transmitted\n"
            "status: 1024 bytes read\n");

  // The reception's listing is the last 33 lines of the log: 32 full lines
  // of 88 characters and the empty last line.
  std::vector<std::string> lines;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 33u);
  std::string listing;
  for (std::size_t i = lines.size() - 33; i < lines.size() - 1; ++i) {
    EXPECT_EQ(lines[i].size(), 88u);
    listing += lines[i];
  }
  EXPECT_EQ(lines.back(), "");
  const std::vector<std::uint8_t> received = HexDumpBytes(listing);
  ASSERT_EQ(received.size(), 1024u);

  // It is the board's fixed-point FFT of the image that was sent.
  const std::string image = ReadFile(dir / "fft_01_80auto.bin");
  ASSERT_EQ(image.size(), 521u);
  std::array<std::uint32_t, 128> words{};
  for (int i = 0; i < 128; ++i)
    for (int b = 0; b < 4; ++b)
      words[static_cast<std::size_t>(i)] =
          words[static_cast<std::size_t>(i)] << 8 | static_cast<std::uint8_t>(image[9 + 4 * i + b]);
  const auto expected = board::EncodeBins(board::BoardFft(words));
  EXPECT_EQ(received, expected);
  const board::Bins bins = board::BoardFft(words);
  EXPECT_NEAR(bins.re[1], 128 * 512, 64) << "the biggest bin";

  // The graphs of reference and answer agree within a pixel on every sample.
  for (const char* part : {"real", "imag"}) {
    const QImage input(QString::fromStdString(dir / (std::string("input-") + part + ".png")));
    const QImage answer(QString::fromStdString(dir / (std::string("answer-") + part + ".png")));
    ASSERT_FALSE(input.isNull());
    ASSERT_FALSE(answer.isNull());
    const QRgb color = std::string(part) == "real" ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
    for (int k = 0; k < 128; ++k) {
      const auto a = CurveRows(input, color, k);
      const auto b = CurveRows(answer, color, k);
      ASSERT_GE(a.first, 0) << part << " sample " << k;
      EXPECT_LE(std::abs(a.first - b.first), 1) << part << " sample " << k;
      EXPECT_LE(std::abs(a.second - b.second), 1) << part << " sample " << k;
    }
  }
}

}  // namespace
}  // namespace brunsvoll::testing
