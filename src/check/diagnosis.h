// The diagnosis of a board's answer: is it the reference fixed-point FFT of
// the frame sent, bit for bit, and if not, which known fault reproduces it.
//
// The reference is check/fixed_fft.h (the transform docs/board-protocol.md
// defines); the faults are the rows of check/fault_catalogue.h, each a
// variant of the reference. The answer is compared as the 256 words the
// board sent, all 32 bits of each, so that a fault of the byte stream (a
// byte lost, the words in little-endian order) is seen as it arrived; only a
// sign extension in bits 31..18 (copies of bit 17) is read as the value it
// extends, on both sides, so that a board that sign-extends its values is
// bit-exact exactly when its values are.
//
// Everything here is numbers and names, with no Qt and no listing: a program
// that diagnoses thousands of answers calls Diagnose() and asks for a text
// only when it shows one. The texts are the functions at the end.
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

// The 128 data words of a frame, as sent (imaginary half in bits 31..16,
// real half in bits 15..0).
using FrameWords = std::array<std::uint32_t, kFftSize>;
// The first 1024 bytes of an answer as 256 big-endian words: bin k's real
// word is word 2k, its imaginary word 2k + 1.
inline constexpr std::size_t kAnswerParts = 2 * kFftSize;
using AnswerWords = std::array<std::uint32_t, kAnswerParts>;

// The words of a 521-byte frame of 128 words, or nothing for any other bytes.
std::optional<FrameWords> FrameWordsOf(std::span<const std::uint8_t> sent);
// The first 1024 bytes received as words, or nothing when fewer came.
std::optional<AnswerWords> AnswerWordsOf(std::span<const std::uint8_t> received);

// One part of the answer: a bin's real or imaginary word.
struct AnswerPart {
  int bin = 0;
  bool imaginary = false;
  friend bool operator==(const AnswerPart&, const AnswerPart&) = default;
};

// The first part where the answer and the reference differ, with both values
// as the check reads them (bits 17..0 as an 18-bit two's complement).
struct PartDifference {
  AnswerPart part;
  std::int32_t board = 0;
  std::int32_t reference = 0;
  std::uint32_t board_word = 0;      // the word as received, all 32 bits
  std::uint32_t reference_word = 0;  // the word the reference sends
};

// A fault of the catalogue that reproduces the answer, or the closest one.
struct FaultMatch {
  std::string name;         // the catalogue's name, as brunsvoll-board --fault takes it
  std::string description;  // what it is, for the listing ("bit 12 of bin 37's imaginary word")
  int differing_parts = 0;  // parts where its variant and the answer differ (0 for a match)
};

struct Diagnosis {
  bool bit_exact = false;                          // every word is the reference's
  int differing_parts = 0;                         // of 256
  std::optional<PartDifference> first_difference;  // in bin order, real before imaginary
  // When not bit-exact: every fault whose variant is the answer exactly, in
  // catalogue order (several can coincide on a frame that cannot tell them
  // apart, such as one of zeros), ...
  std::vector<FaultMatch> matches;
  // ... and, when none is, the fault whose variant comes closest (the first
  // in catalogue order on a tie).
  std::optional<FaultMatch> closest;
};

// Diagnoses the answer `got` to the frame `sent`.
Diagnosis Diagnose(const FrameWords& sent, const AnswerWords& got);

// "yes", or "no: 3 of 256 parts differ, the first at bin 37 im (board 4099,
// reference 3)".
std::string BitExactText(const Diagnosis& d);
// "the answer is the reference with: DESCRIPTION, or DESCRIPTION", "no fault of the catalogue
// reproduces the answer; closest: DESCRIPTION (N parts differ)", or "none"
// for a bit-exact answer.
std::string FaultText(const Diagnosis& d);
// The names of the matching faults, joined by ", " ("" when none).
std::string FaultNames(const Diagnosis& d);
// What frames failing alike share, without the details that tell answers
// apart: "none" for a bit-exact answer, each matching fault's name and
// description ("flip-bit: bit 12 of bin 37's imaginary word", several joined
// by ", or "), or "unknown" when no fault of the catalogue reproduces the
// answer.
std::string FaultKey(const Diagnosis& d);

}  // namespace brunsvoll
