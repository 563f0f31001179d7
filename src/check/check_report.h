// The texts of a check: the listing for the log, the status line and the
// batch verdict, each made from the numbers of a BoardCheck only when asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/board_check.h"

namespace brunsvoll {

// Why nothing was compared: "no frame has been sent", "the answer holds N
// bytes; 1024 needed", ...
std::string CheckFaultText(const CheckFault& fault);

// The listing and its summary, for the log: a title, a column head, one line
// a bin, the figures and the verdict. Nothing when nothing was compared.
std::vector<std::string> CheckListing(const BoardCheck& check);

// The one-line summary after PASS/FAIL: "max error 64.00 at bin 9
// (tolerance 64), RMS 4.72, SQNR 43.9 dB", ...
std::string CheckSummaryText(const BoardCheck& check);

// The status line: "Board answer PASS: max error ...", "Board answer FAIL:
// ...", or "Board answer not checked: <problem>".
std::string CheckStatusText(const BoardCheck& check);
// The verdict: "PASS <summary>", "FAIL <summary>", or "FAIL <problem>" when
// there was nothing to compare.
std::string CheckVerdictText(const BoardCheck& check);
// The status line after the tolerance has been set.
std::string ToleranceSetText(std::int32_t tolerance);

}  // namespace brunsvoll
