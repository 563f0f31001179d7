// The catalogue of faults the diagnosis tries: mistakes that fixed-point FFT
// implementations and their serial links really make, each one row with its
// name (as brunsvoll-board --fault takes it), what it is, and how its
// variant of the reference answer is made. A new fault is one new row.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "check/diagnosis.h"

namespace brunsvoll {

// What a variant is made from: the frame sent, the reference answer to it,
// and the answer received (the faults of one bit take their bit from it).
struct FaultContext {
  const FrameWords& sent;
  const AnswerWords& reference;
  const AnswerWords& got;
};

// A variant of the reference answer: the words it sends, which bits of each
// are known (a byte shifted in from the line is not), and, for a fault with a
// place of its own, what it is there ("bit 12 of bin 37's imaginary word").
struct FaultVariant {
  AnswerWords words{};
  AnswerWords known{};
  std::string description;
};

struct FaultRow {
  const char* name;
  const char* description;
  // The variant, or nothing when the answer leaves no place for the fault
  // (one bit of one word, when more than one word differs).
  std::optional<FaultVariant> (*make)(const FaultContext&);
};

std::span<const FaultRow> FaultCatalogue();

}  // namespace brunsvoll
