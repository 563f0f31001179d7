// Checking the board's answer against the exact transform of what was sent.
//
// What was sent: the bytes the last "Send" or "Send binary" transmitted. They
// must form exactly one frame: the start byte 33 hex, a 32-bit big-endian
// address (not used), the word count 128, then 128 big-endian words, each the
// imaginary part in bits 31..16 and the real part in bits 15..0, 16-bit two's
// complement values in units of 2^-9.
//
// What came back: the bytes received since that transmission, in order. The
// answer is their first 1024 bytes: 128 bins in bin order, each a real word
// then an imaginary word, 32-bit big-endian, the value in bits 17..0 as an
// 18-bit two's complement. Bits 31..18 should be zero; a word with any of
// them set is counted, and its value is still read from bits 17..0.
//
// The reference is the exact discrete Fourier transform of the 128 inputs,
// X[k] = sum over n of x[n] * e^(-2 pi i n k / 128), in the same units (the
// board does not scale). Arithmetic contract: every value is a `long double`
// (x87 extended), and the twiddles come from long-double sin and cos of the
// exact angles 2 pi m / 128 (m = n k mod 128), folded into the first quadrant
// so that the quarter-turn values are exact; nothing is stored in single
// precision.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/sizes.h"

namespace brunsvoll {

inline constexpr std::size_t kAnswerBytes = 1024;    // 128 bins of two 32-bit words
inline constexpr std::size_t kFrameBytes = 9 + 512;  // header and 128 words
inline constexpr std::int32_t kDefaultCheckTolerance = 64;
// The range of an 18-bit two's-complement result.
inline constexpr long double kField18Min = -131072;
inline constexpr long double kField18Max = 131071;

// The texts of the tolerance dialog and its refusal.
inline constexpr char kToleranceCaption[] = "Check tolerance";
inline constexpr char kTolerancePrompt[] = "Largest |board - exact| that passes, in units of 2^-9:";
inline constexpr char kToleranceErrorText[] = "Tolerance must not be negative";

// 128 complex values, real and imaginary parts apart.
struct Complex128 {
  std::array<long double, kFftSize> re{};
  std::array<long double, kFftSize> im{};
};

// The exact transform: X[k] = sum over n of x[n] * e^(-2 pi i n k / 128).
Complex128 ExactDft128(const Complex128& x);

// The 128 inputs of the frame sent, or the reason there is none.
struct SentFrame {
  std::optional<Complex128> inputs;
  std::string problem;  // "no frame has been sent", ... when `inputs` is empty
};
SentFrame ReadSentFrame(std::span<const std::uint8_t> sent);

// The board's 128 bins, or the reason there are none.
struct BoardAnswer {
  std::array<std::int32_t, kFftSize> re{};
  std::array<std::int32_t, kFftSize> im{};
  std::array<bool, kFftSize> stray_re{};  // any of bits 31..18 set in the real word
  std::array<bool, kFftSize> stray_im{};
};
struct AnswerReading {
  std::optional<BoardAnswer> answer;
  std::string problem;  // "the answer holds N bytes; 1024 needed"
};
AnswerReading ReadBoardAnswer(std::span<const std::uint8_t> received);

// The outcome of one check.
struct BoardCheck {
  bool checked = false;  // false: `problem` says why nothing was compared
  std::string problem;
  bool pass = false;
  std::int32_t tolerance = 0;
  Complex128 exact;
  Complex128 error;                 // board - exact, per part
  long double max_error = 0;        // the largest |error| of any part
  int max_bin = 0;                  // where it is (the first such bin)
  bool max_imaginary = false;       // in the imaginary part
  long double rms = 0;              // root mean square of the 256 part errors
  long double signal = 0;           // sum of |X|^2
  long double noise = 0;            // sum of |error|^2
  std::vector<int> out_of_range;    // bins with an exact part outside -131072..131071
  std::vector<std::string> strays;  // "5 re", "9 im": words with stray high bits
  std::size_t received = 0;         // bytes received since the frame
  std::vector<std::string> lines;   // the listing and its summary, for the log
  std::string summary;              // the one-line summary after PASS/FAIL
};

// Compares the answer in `received` with the exact transform of the frame in
// `sent`. A frame or an answer that cannot be read gives `checked` false and
// its problem, and no lines.
BoardCheck CheckBoardAnswer(std::span<const std::uint8_t> sent,
                            std::span<const std::uint8_t> received, std::int32_t tolerance);

// The status line: "Board answer PASS: max error ...", "Board answer FAIL:
// ...", or "Board answer not checked: <problem>".
std::string CheckStatusText(const BoardCheck& check);
// The verdict: "PASS <summary>", "FAIL <summary>", or "FAIL <problem>" when
// there was nothing to compare.
std::string CheckVerdictText(const BoardCheck& check);
// The status line after the tolerance has been set.
std::string ToleranceSetText(std::int32_t tolerance);

// What the check compares, kept as the serial handlers run:
// a transmission copies the bytes it sent and empties the answer; each read
// appends its bytes to the answer, as far as `answer_buf` reaches.
void KeepTransmission(std::span<const std::uint8_t> sent,
                      std::array<std::uint8_t, kTxBufSize>& sent_copy, std::int32_t& sent_len,
                      std::int32_t& answer_len);
void KeepReception(std::span<const std::uint8_t> bytes,
                   std::array<std::uint8_t, kAnswerBufSize>& answer_buf, std::int32_t& answer_len);

// Fixed-point texts of the check: `decimals` digits after the decimal
// separator of the number texts, rounded to nearest; never "-0.00".
std::string FixedText(long double value, int decimals);

}  // namespace brunsvoll
