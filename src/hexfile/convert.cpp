#include "hexfile/convert.h"

#include <algorithm>
#include <limits>

#include "core/numtext.h"

namespace brunsvoll {
namespace {

// A one-byte read as rd_result keeps it: 1, 0 at end of file, -1 on an error.
std::int32_t ReadResult(const Result<std::size_t>& read) {
  return read ? static_cast<std::int32_t>(read.value) : -1;
}

}  // namespace

std::size_t PairHexDigits(std::string_view kept, std::span<std::uint8_t> out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < kept.size() && n < out.size(); i += 2) {
    const int hi = HexDigitValue(kept[i]);
    const int lo = HexDigitValue(kept[i + 1]);
    if (hi < 0 || lo < 0) break;
    out[n++] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return n;
}

ScriptImage ScriptImageOf(std::string_view script, std::span<std::uint8_t> out) {
  std::string kept;
  kept.reserve(std::min(script.size(), 2 * out.size() + 2));
  for (const char c : script) {
    if (kept.size() > 2 * out.size()) break;  // enough to say where it ends
    if (!IsScriptSeparator(static_cast<std::uint8_t>(c))) kept += c;
  }
  ScriptImage image;
  image.bytes = PairHexDigits(kept, out);
  const std::size_t paired = 2 * image.bytes;
  if (image.bytes == out.size() && paired < kept.size()) {
    image.end = ScriptEnd::kFull;
  } else if (paired + 1 < kept.size() ||
             (paired + 1 == kept.size() && HexDigitValue(kept[paired]) < 0)) {
    // The pair (or last character) that ends the image: the first of its
    // characters that is no hex digit, found again in the script by its
    // place among the kept ones.
    const std::size_t bad = HexDigitValue(kept[paired]) < 0 ? paired : paired + 1;
    image.end = ScriptEnd::kNonHexByte;
    image.byte = static_cast<std::uint8_t>(kept[bad]);
    std::size_t seen = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
      if (IsScriptSeparator(static_cast<std::uint8_t>(script[i]))) continue;
      if (seen++ == bad) {
        image.offset = i;
        break;
      }
    }
  } else if (paired < kept.size()) {
    image.end = ScriptEnd::kOddDigit;
  }
  return image;
}

bool StartsWithByteOrderMark(std::string_view script) { return script.starts_with("\xEF\xBB\xBF"); }

ConvertResult ConvertToBin(FileLayer& files, const std::string& script_path,
                           const std::string& binary_path, ConversionVars& vars,
                           std::array<std::uint8_t, kTxBufSize>& tx_buf, std::int32_t& tx_len) {
  if (!files.FileExists(script_path)) return {ConvertOutcome::kNoScript};
  Result<std::unique_ptr<File>> script = files.OpenRead(script_path);
  if (!script) return {ConvertOutcome::kOpenFailed, true, 0, script.error};
  vars.asm_file = std::move(script.value);
  Result<std::unique_ptr<File>> binary = files.CreateAnew(binary_path);
  if (!binary) {
    vars.asm_file.reset();
    return {ConvertOutcome::kCreateFailed, true, 0, binary.error};
  }
  vars.bin_file = std::move(binary.value);

  // Only the characters that can reach the image are held; the rest of a
  // long script is read and counted.
  constexpr std::size_t kMaxHeld = 2 * kTxBufSize;
  std::string kept;
  kept.reserve(kMaxHeld);
  vars.hex_count = 0;
  while ((vars.rd_result = ReadResult(vars.asm_file->ReadByte(vars.rd_char))) >= 1) {
    if (IsScriptSeparator(vars.rd_char)) continue;
    if (kept.size() < kMaxHeld) kept += static_cast<char>(vars.rd_char);
    if (vars.hex_count < std::numeric_limits<std::int32_t>::max()) ++vars.hex_count;
  }

  ConvertResult result{ConvertOutcome::kNothingKept};
  if (vars.hex_count > 0) {
    vars.conv_len = static_cast<std::int32_t>(PairHexDigits(kept, tx_buf));
    tx_len = vars.conv_len;
    const auto count = static_cast<std::size_t>(vars.conv_len);
    const Result<std::size_t> written = vars.bin_file->Write(tx_buf.data(), count);
    result = {ConvertOutcome::kConverted, written.ok(), vars.conv_len, written.error};
  }
  vars.asm_file.reset();
  vars.bin_file.reset();
  return result;
}

}  // namespace brunsvoll
