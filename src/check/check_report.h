// The texts of a check: the listing for the log, the status line and the
// batch verdict, each made from the numbers of a BoardCheck only when asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/board_check.h"
#include "check/diagnosis.h"

namespace brunsvoll {

// Why nothing was compared: "no frame has been sent", "the answer holds N
// bytes; 1024 needed", ...
std::string CheckFaultText(const CheckFault& fault);

// The listing and its summary, for the log: a title, a column head, one line
// a bin, the figures and the verdict, then whether the answer is the
// reference fixed-point FFT bit for bit and, when it is not, which fault of
// the catalogue it is. Nothing when nothing was compared.
std::vector<std::string> CheckListing(const BoardCheck& check);

// The one-line summary after PASS/FAIL: "max error 64.00 at bin 9
// (tolerance 64), RMS 4.72, SQNR 43.9 dB", ...; on a frame judged by
// bit-exactness the tolerance gives way to "(the frame overflows 18 bits
// inside the fixed-point transform: judged by bit-exactness with the
// reference)", after ", not bit-exact at bin K" when it fails so. A failure
// by high bits that are no sign extension starts with them, after any bins
// out of range: "2 words with bits 31..18 neither zero nor copies of bit 17
// (the first at bin 0 re: FFFC0000), max error ...".
std::string CheckSummaryText(const BoardCheck& check);

// Why an SQNR below 0 dB reads so, for the line under it: "" when the SQNR
// is 0 dB or more, infinite or undefined. Where it says nothing of the
// board (SqnrSaysNothing): "SQNR below 0 dB: the exact
// transform of this frame (at most 1.00 in any part) is below the
// resolution of the fixed-point transform, whose reference FFT reaches -1.1
// dB here; the figure says nothing of the board"; else "SQNR below 0 dB:
// the errors outweigh the signal; the reference FFT reaches 43.9 dB on this
// frame" (or "is exact on this frame"; nothing of the reference where it
// wraps or the frame is out of range, where its figure means nothing).
std::string SqnrNoteText(const BoardCheck& check);

// "2 words with bits 31..18 neither zero nor copies of bit 17 (the first at
// bin 0 re: FFFC0000)"; "" when every word's high bits are zero or a sign
// extension.
std::string BadHighBitsText(const BoardCheck& check);

// "bit-exact with the fixed-point reference: yes" (or "no: ...").
std::string CheckExactText(const BoardCheck& check);

// The status line: "Board answer PASS: max error ...; bit-exact with the
// fixed-point reference: yes", "Board answer FAIL: ...; bit-exact ...: no:
// ...; the answer is the reference with: ...", or "Board answer not checked:
// <problem>".
std::string CheckStatusText(const BoardCheck& check);
// The verdict: "PASS <summary>", "FAIL <summary>", or "FAIL <problem>" when
// there was nothing to compare.
std::string CheckVerdictText(const BoardCheck& check);
// The diagnosis for a batch line: "none" for a bit-exact answer, else the
// names of the matching faults and the fault text ("flip-bit: the answer is
// the reference with: bit 12 of bin 37's imaginary word"), or "unknown: no
// fault of the catalogue reproduces the answer; closest: ...".
std::string CheckFaultLine(const BoardCheck& check);
// The status line after the tolerance has been set.
std::string ToleranceSetText(std::int32_t tolerance);

}  // namespace brunsvoll
