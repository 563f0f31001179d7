// The test-vector script writer: the 128 samples of the FFT input
// (fft_r/fft_i) or of the IFFT input (ifft_in_r/ifft_in_i) as a hex-text
// script for the board.
//
// The file is plain ASCII, every line ended by CR LF: the header
// "33 00008000 00000080", then 16 lines of eight words separated by one
// blank, sample 0 first; 22 + 16 * 73 = 1190 bytes.
//
// A sample becomes a word of two 16-bit halves with nine fractional bits,
// the imaginary half first: each value is scaled, v = float(value / 2^-9),
// rounded to an integer (ties to even) and taken as its low 32 bits. A half
// is always exactly four hex digits, the low 16 bits of v's two's complement,
// so every word is eight digits and a converted script never shifts its digit
// pairs. In "18 bit" mode the word is the real value alone, all eight hex
// digits of v.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/filelayer.h"
#include "core/onebased_array.h"
#include "core/sizes.h"
#include "fft/fft128.h"

namespace brunsvoll {

// Relative: the file lands in the working directory.
inline constexpr char kScriptFileName[] = "fft_01_80auto.asm";
inline constexpr char kScriptHeader[] = "33 00008000 00000080";
inline constexpr char kScriptGeneratedText[] = "File fft_01_80auto.asm has been generated";

struct ScriptChoice {
  TransformDirection source = TransformDirection::kFft;  // "FFT": fft_r/fft_i, else ifft_in_*
  bool imaginary_half = false;                           // "sin X": else the half is 0000
  bool real_half = false;                                // "cos X": else the half is 0000
  bool eighteen_bit = false;                             // "18 bit": the real value alone
};

// The pieces of a word, for the script's own use and its tests; handlers use
// TestVectorScript and WriteScript.
namespace detail {

// The scaled and rounded value of a sample part: the low 32 bits of
// round(float(value / 2^-9)).
std::int32_t ScaledSample(float value);

// Four hex digits: the low 16 bits of v's two's complement.
std::string HalfText(std::int32_t v);

}  // namespace detail

// The whole file content.
std::string TestVectorScript(const ScriptChoice& choice, const std::array<float, kFftSize>& fft_r,
                             const std::array<float, kFftSize>& fft_i,
                             const OneBasedArray<std::int32_t, kFftSize>& ifft_in_r,
                             const OneBasedArray<std::int32_t, kFftSize>& ifft_in_i);

enum class ScriptOutcome {
  kCreateFailed,  // the file could not be created: nothing written
  kWriteFailed,   // created, but not every byte was written; closed again
  kGenerated,
};

// Creates `path` anew (locked while written), writes `content`, closes it.
// The outcome, and the reason when the file was not created or written.
Result<ScriptOutcome> WriteScript(FileLayer& files, const std::string& path,
                                  const std::string& content);

}  // namespace brunsvoll
