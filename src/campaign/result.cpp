#include "campaign/result.h"

#include <cmath>

#include "campaign/text.h"
#include "check/board_check.h"
#include "check/check_report.h"
#include "check/diagnosis.h"
#include "serial/reception.h"

namespace brunsvoll::campaign {

const char* VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPass:
      return "PASS";
    case Verdict::kFail:
      return "FAIL";
    case Verdict::kNoAnswer:
      return "NO ANSWER";
    case Verdict::kOutOfRange:
      return "OUT OF RANGE";
    case Verdict::kSkipped:
      return "SKIPPED";
  }
  return "";
}

bool FailsTheRun(Verdict verdict) {
  // A frame that was meant to run and was not sent is no pass.
  return verdict == Verdict::kFail || verdict == Verdict::kNoAnswer || verdict == Verdict::kSkipped;
}

void Judge(const FrameBytes& sent, std::vector<std::uint8_t> received, const JudgeRules& rules,
           FrameResult& r) {
  const std::optional<std::int32_t>& tolerance = rules.tolerance;
  r.tolerance = tolerance.value_or(kDefaultCheckTolerance);
  r.tolerance_fixed = tolerance.has_value();
  r.sent.assign(sent.begin(), sent.end());
  if (received.size() > kAnswerBytes) received.resize(kAnswerBytes);
  r.received = std::move(received);
  const BoardCheck c = CheckBoardAnswer(sent, r.received, tolerance);
  r.check_line = CheckVerdictText(c);
  r.checked = c.checked;
  r.tolerance = c.tolerance;
  if (!c.checked) {
    r.verdict = Verdict::kNoAnswer;
    r.bit_exact = kNotComputed;
    r.diagnosis = r.received.empty() ? "no byte came back" : CheckFaultText(c.fault);
    return;
  }
  r.max_error = c.max_error;
  r.max_bin = c.max_bin;
  r.max_imaginary = c.max_imaginary;
  r.rms = c.rms;
  r.signal = c.signal;
  r.noise = c.noise;
  r.error_re.assign(c.error.re.begin(), c.error.re.end());
  r.error_im.assign(c.error.im.begin(), c.error.im.end());
  r.listing = CheckListing(c);
  // High bits that are no sign extension are the board's fault, wherever the
  // exact transform lies.
  r.verdict = !c.bad_high.empty()       ? Verdict::kFail
              : !c.out_of_range.empty() ? Verdict::kOutOfRange
              : c.pass                  ? Verdict::kPass
                                        : Verdict::kFail;
  r.bit_exact = BitExactText(c.diagnosis);
  r.exactness = c.diagnosis.bit_exact ? BitExact::kYes : BitExact::kNo;
  r.diagnosis = CheckFaultLine(c);
  r.fault = c.bad_high.empty() ? FaultKey(c.diagnosis) : kHighBitsFault;
  r.out_of_range = !c.out_of_range.empty();
  r.sqnr_says_nothing = SqnrSaysNothing(c);
  r.sqnr_note = SqnrNoteText(c);
  if (!c.bad_high.empty()) r.diagnosis = BadHighBitsText(c) + "; fault: " + r.diagnosis;
  // A fault of the catalogue that reproduces the answer exactly is a fault of
  // the board, however small its errors and wherever the exact transform
  // lies: the frame fails, and says by which fault.
  if (!c.diagnosis.bit_exact && !c.diagnosis.matches.empty() && r.verdict != Verdict::kFail) {
    r.verdict = Verdict::kFail;
    r.check_line = "FAIL " + FaultNames(c.diagnosis) + " (the check: " + r.check_line + ")";
    return;
  }
  // Bit-exact asked for: any other answer fails too, whatever its error.
  if (rules.bit_exact && !c.diagnosis.bit_exact && r.verdict != Verdict::kFail) {
    r.verdict = Verdict::kFail;
    r.check_line = "FAIL not bit-exact (the check: " + r.check_line + ")";
  }
  if (r.verdict == Verdict::kOutOfRange)
    r.diagnosis = "the exact transform leaves the 18-bit range at " +
                  std::to_string(c.out_of_range.size()) +
                  (c.out_of_range.size() == 1 ? " bin" : " bins") + " (the first at bin " +
                  std::to_string(c.out_of_range.front()) + "); fault: " + r.diagnosis;
}

std::string InputLostLine(const FrameResult& r) {
  return r.input_lost.value_or(0) > 0 ? LostInputCheckLine(*r.input_lost) : std::string();
}

std::string SqnrText(const FrameResult& r) {
  if (r.noise == 0) return r.signal == 0 ? "undefined" : "inf";
  if (r.signal == 0) return "-inf";
  return Decimal(10.0L * std::log10(r.signal / r.noise), 1);
}

}  // namespace brunsvoll::campaign
