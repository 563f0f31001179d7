#include "campaign/since_last.h"

#include "campaign/text.h"

namespace brunsvoll::campaign {

std::string ChangeText(const SinceLast& s) {
  switch (s.change) {
    case Change::kNotKept:
      return "";
    case Change::kNewFrame:
      return "new frame";
    case Change::kSame:
      return "same";
    case Change::kNewlyFailing:
      return "newly failing";
    case Change::kFixed:
      return "fixed";
    case Change::kSqnrDown:
      return "SQNR down " + Decimal(s.sqnr_down_db, 1) + " dB";
  }
  return "";
}

std::string FailingSinceText(const SinceLast& s) {
  if (s.change == Change::kNotKept || s.first_failed.empty()) return "";
  if (s.change == Change::kNewlyFailing) return "newly failing since " + s.last_label;
  return "failing since " + s.first_failed;
}

}  // namespace brunsvoll::campaign
