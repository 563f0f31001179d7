// The 128-point round trip as a build flow drives it: generate a test signal,
// FFT, copy the spectrum back, IFFT, write the test-vector script and convert
// it for the board.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Batch, GenerateFftIfftAndScript) {
  TempDir dir;
  const auto r = RunBatch(
      "# one cycle of e^(ix), there and back\n"
      "check CheckBox2\n"
      "check CheckBox7\n"
      "press Button16\n"
      "check CheckBox12\n"
      "press Button15\n"
      "check RadioButton9\n"
      "press Button16\n"
      "press Button15\n"
      "press Button14\n"
      "set Edit1 fft_01_80auto.asm\n"
      "set Edit3 fft.bin\n"
      "press Button2\n"
      "print Memo1\n",
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "status: Arrays fft_r and fft_i have been filled in\n"
            "status: Arrays fft_r and fft_i have been filled in\n"
            "status: File fft_01_80auto.asm has been generated\n"
            "status: 521 bytes converted to binary\n"
            "print: Memo1=387\n");

  const auto out = Lines(r.out);
  ASSERT_EQ(out.size(), 128u + 65 + 128 + 65);
  const struct {
    const char* name;
    std::size_t index;
    const char* line;
  } expected[] = {
      // The test signal.
      {"the signal's first sample", 0, "1     1     0"},
      {"the signal's second sample", 1, "2     0.998795449733734     0.0490676760673523"},
      {"the signal at x = pi", 64, "65     -1     -5.01655767074545E-20"},
      // The FFT, stage 7 rounded: 128 in bin 1, nothing elsewhere.
      {"the FFT's header", 128, "J members (real imag)       K members  (real imag)"},
      {"the FFT's first butterfly", 129, "1     0      0      0      0"},
      {"the FFT's second butterfly: 128 in bin 1", 130, "2     128      0      0      0"},
      // The copy of the spectrum.
      {"the copy's bin 0", 193, "1     0     0"},
      {"the copy's bin 1", 194, "2     128     0"},
      {"the copy's last bin", 320, "128     0     0"},
      // The IFFT: 128 times the signal.
      {"the IFFT's header", 321, "J members (real imag)       K members  (real imag)"},
      {"the IFFT's first butterfly", 322, "1     128      0      -128      0"},
      {"the IFFT's second butterfly", 323, "2     128      6      -128      -6"},
      {"the IFFT's last butterfly", 385, "64     -128      6      128      -6"},
  };
  for (const auto& e : expected) EXPECT_EQ(out[e.index], e.line) << e.name << ": line " << e.index;

  // 128 * 512 = 65536 is a half of 0000; every word keeps eight digits.
  const std::string script = ReadFile(dir / "fft_01_80auto.asm");
  ASSERT_EQ(script.size(), 1190u);
  EXPECT_EQ(script.substr(0, 22 + 53),
            "33 00008000 00000080\r\n"
            "00000000 0C000000 1A00FE00 2600FE00 3200FC00 3E00F800");
  const std::string image = ReadFile(dir / "fft.bin");
  ASSERT_EQ(image.size(), 9u + 128 * 4);
  EXPECT_EQ(image.substr(0, 17), std::string("\x33\x00\x00\x80\x00\x00\x00\x00\x80"
                                             "\x00\x00\x00\x00\x0C\x00\x00\x00",
                                             17));
}

}  // namespace
}  // namespace brunsvoll::testing
