/*
 * Builds the whole script in memory, then hands it to the file layer in a single write.
 * TestVectorScript passes both parts of a sample through ScaledSample, whichever source they come
 * from, and WriteScript works on any content.
 */
#include "fft/script_writer.h"

#include "core/numtext.h"

namespace brunsvoll {
namespace detail {

std::int32_t ScaledSample(float value) {
  constexpr float kUnit = 0.001953125f;  // 2^-9
  float scaled;
  // Dividing by 2^-9 multiplies by 512: 1.5 gives 768 (0300), and -1 gives -512.
  scaled = float(static_cast<long double>(value) / kUnit);
  return Low32(RoundToInt64(scaled));
}

std::string HalfText(std::int32_t v) {
  // The mask drops the upper sign bits, so -512 (0xFFFFFE00) becomes FE00 and fits four digits.
  return IntToHex(static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & 0xFFFFu), 4);
}

}  // namespace detail

std::string TestVectorScript(const ScriptChoice& choice, const std::array<float, kFftSize>& fft_r,
                             const std::array<float, kFftSize>& fft_i,
                             const OneBasedArray<std::int32_t, kFftSize>& ifft_in_r,
                             const OneBasedArray<std::int32_t, kFftSize>& ifft_in_i) {
  std::string text = std::string(kScriptHeader) + "\r\n";
  text.reserve(1190);
  int w = 0;
  for (int i = 0; i < kFftSize; ++i) {
    float re, im;
    if (choice.source == TransformDirection::kFft) {
      re = fft_r[static_cast<std::size_t>(i)];
      im = fft_i[static_cast<std::size_t>(i)];
    } else {
      // Integers take the same scaling as samples, so 3 becomes 1536 (0600). These arrays start at
      // 1, hence i + 1.
      re = float(ifft_in_r[i + 1]);
      im = float(ifft_in_i[i + 1]);
    }
    const std::int32_t c = detail::ScaledSample(re);
    const std::int32_t d = detail::ScaledSample(im);
    if (choice.eighteen_bit) {
      text += IntToHex(c, 8);
    } else {
      text += choice.imaginary_half ? detail::HalfText(d) : "0000";
      text += choice.real_half ? detail::HalfText(c) : "0000";
    }
    // w counts the words already on the line. The eighth gets CR LF instead of a blank, and since
    // 128 is 16 * 8 the text ends with a complete line.
    if (w == 7) {
      text += "\r\n";
      w = 0;
    } else {
      text += ' ';
      ++w;
    }
  }
  return text;
}

Result<ScriptOutcome> WriteScript(FileLayer& files, const std::string& path,
                                  const std::string& content) {
  const Result<std::unique_ptr<File>> file = files.CreateAnew(path);
  if (!file) return {file.error, ScriptOutcome::kCreateFailed};
  const Result<std::size_t> written = file.value->Write(content.data(), content.size());
  return {written.error, written ? ScriptOutcome::kGenerated : ScriptOutcome::kWriteFailed};
}

}  // namespace brunsvoll
