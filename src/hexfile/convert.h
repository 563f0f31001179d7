// The hex-text script format and "Convert to bin".
//
// A script is read from its first byte to its last. Line feed, carriage return
// and space are dropped wherever they stand; every other byte is kept. The
// kept characters form one digit string, cut into pairs from its start, each
// pair one byte (first digit high nibble). The image ends at the end of the
// string (an odd last digit is dropped) or just before the first pair that
// holds a character other than a hex digit.
//
// Nothing is skipped at the start either: a UTF-8 byte-order mark (EF BB BF)
// is three kept characters that are no hex digits, so a script that starts
// with one converts to no byte at all. The campaign reads frame scripts by
// the same rules (ScriptImageOf), so that a file is a frame script for it
// exactly when "Convert to bin" makes one frame of it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/filelayer.h"
#include "core/sizes.h"
#include "core/workspace.h"

namespace brunsvoll {

constexpr bool IsScriptSeparator(std::uint8_t c) { return c == 10 || c == 13 || c == 32; }

// Pairs kept characters into bytes from out[0]; stops before a pair with a
// non-hex character, at an odd last digit, or when `out` is full. Returns the
// number of bytes written; bytes of `out` beyond them are untouched.
std::size_t PairHexDigits(std::string_view kept, std::span<std::uint8_t> out);

// Where the reading of a script ended its image.
enum class ScriptEnd {
  kEndOfFile,   // at the end of the text: every kept digit paired
  kOddDigit,    // at the end of the text, its odd last digit dropped
  kNonHexByte,  // at a pair holding `byte`, the first non-hex character, at `offset`
  kFull,        // the image filled the space it was given
};

struct ScriptImage {
  std::size_t bytes = 0;  // bytes of the image
  ScriptEnd end = ScriptEnd::kEndOfFile;
  std::uint8_t byte = 0;   // for kNonHexByte
  std::size_t offset = 0;  // for kNonHexByte: its offset in the script, from 0
};

// The image "Convert to bin" makes of the whole text `script`, into `out`
// (at most its size), and where it ended.
ScriptImage ScriptImageOf(std::string_view script, std::span<std::uint8_t> out);

// Whether `script` starts with a UTF-8 byte-order mark.
bool StartsWithByteOrderMark(std::string_view script);

enum class ConvertOutcome {
  kNoScript,      // the script does not exist or is a folder
  kOpenFailed,    // the script could not be opened (not a regular file, locked, ...)
  kCreateFailed,  // the binary file could not be created
  kNothingKept,   // no characters kept: no image, the binary file is left empty
  kConverted,     // `converted` bytes converted
};

struct ConvertResult {
  ConvertOutcome outcome;
  bool written = true;         // false when writing the binary file failed or was short
  std::int32_t converted = 0;  // bytes converted (conv_len), when kConverted
  int error = 0;               // errno of the failed open, create or write; 0 for none
};

// Converts the script into tx_buf and writes the image to the binary file.
// Scripts beyond the 8192-byte image stop there: conversion ends when tx_buf
// is full. tx_len is set to the bytes actually converted, so that "Send"
// never transmits bytes the status line did not count.
ConvertResult ConvertToBin(FileLayer& files, const std::string& script_path,
                           const std::string& binary_path, ConversionVars& vars,
                           std::array<std::uint8_t, kTxBufSize>& tx_buf, std::int32_t& tx_len);

}  // namespace brunsvoll
