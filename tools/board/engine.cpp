/*
 * Joins the parser to the transform: Feed collects the answers of the frames its bytes complete
 * and skips the empty ones, and TakeReports empties both report lists, ignored frames before the
 * parser's own sentences.
 */
#include "tools/board/engine.h"

namespace brunsvoll::board {

std::vector<std::vector<std::uint8_t>> CppEngine::Feed(std::span<const std::uint8_t> bytes) {
  std::vector<std::vector<std::uint8_t>> answers;
  for (const Frame& frame : parser_.Feed(bytes)) {
    std::vector<std::uint8_t> answer = Answer(frame, reports_, transform_);
    if (!answer.empty()) answers.push_back(std::move(answer));
  }
  return answers;
}

std::vector<std::string> CppEngine::TakeReports() {
  std::vector<std::string> out;
  out.swap(reports_);
  for (std::string& r : parser_.TakeReports()) out.push_back(std::move(r));
  return out;
}

}  // namespace brunsvoll::board
