#include "check/board_check.h"

#include <algorithm>
#include <cmath>

namespace brunsvoll {
namespace {

namespace bf = board_frame;
constexpr std::size_t kN = kFftSize;

// Why `sent` is not one frame of 128 words, or kNone.
CheckProblem FrameProblem(std::span<const std::uint8_t> sent, std::uint32_t count) {
  const std::size_t held = (sent.size() - bf::kHeaderBytes) / bf::kWordBytes;
  const std::size_t rest = (sent.size() - bf::kHeaderBytes) % bf::kWordBytes;
  if (count != bf::kFftWords)
    return held == count && rest == 0 ? CheckProblem::kWordsHeld : CheckProblem::kCountAnnounced;
  if (sent.size() < kFrameBytes) return CheckProblem::kWordsHeld;
  if (sent.size() > kFrameBytes) return CheckProblem::kBytesAfterFrame;
  return CheckProblem::kNone;
}

}  // namespace

SentFrame ReadSentFrame(std::span<const std::uint8_t> sent) {
  SentFrame f;
  f.fault.bytes = sent.size();
  if (sent.empty()) {
    f.fault.problem = CheckProblem::kNothingSent;
    return f;
  }
  f.fault.first_byte = sent[0];
  if (sent[0] != bf::kStart) {
    f.fault.problem = CheckProblem::kStartByte;
    return f;
  }
  if (sent.size() < bf::kHeaderBytes) {
    f.fault.problem = CheckProblem::kHeaderCutShort;
    return f;
  }
  f.fault.count = bf::ReadWord(sent, bf::kCountAt);
  f.fault.problem = FrameProblem(sent, f.fault.count);
  if (f.fault.problem != CheckProblem::kNone) return f;
  Complex128 x;
  for (std::size_t n = 0; n < kN; ++n) {
    const bf::Halves h = bf::SplitWord(bf::ReadWord(sent, bf::kHeaderBytes + bf::kWordBytes * n));
    x.re[n] = h.re;
    x.im[n] = h.im;
  }
  f.inputs = x;
  return f;
}

AnswerReading ReadBoardAnswer(std::span<const std::uint8_t> received) {
  AnswerReading r;
  r.fault.bytes = received.size();
  if (received.size() < kAnswerBytes) {
    r.fault.problem = CheckProblem::kAnswerCutShort;
    return r;
  }
  BoardAnswer a;
  for (std::size_t k = 0; k < kN; ++k) {
    const std::uint32_t re = bf::ReadWord(received, 2 * bf::kWordBytes * k);
    const std::uint32_t im = bf::ReadWord(received, 2 * bf::kWordBytes * k + bf::kWordBytes);
    a.re[k] = bf::FieldValue(re);
    a.im[k] = bf::FieldValue(im);
    a.stray_re[k] = bf::HasStrayBits(re);
    a.stray_im[k] = bf::HasStrayBits(im);
  }
  r.answer = a;
  return r;
}

BoardCheck CheckBoardAnswer(std::span<const std::uint8_t> sent,
                            std::span<const std::uint8_t> received, std::int32_t tolerance) {
  BoardCheck c;
  c.tolerance = tolerance;
  c.received = received.size();
  const SentFrame frame = ReadSentFrame(sent);
  if (!frame.inputs) {
    c.fault = frame.fault;
    return c;
  }
  const AnswerReading reading = ReadBoardAnswer(received);
  if (!reading.answer) {
    c.fault = reading.fault;
    return c;
  }
  c.checked = true;
  c.answer = *reading.answer;
  const BoardAnswer& a = c.answer;
  c.exact = ExactDft128(*frame.inputs);
  long double squares = 0;
  for (std::size_t k = 0; k < kN; ++k) {
    c.error.re[k] = static_cast<long double>(a.re[k]) - c.exact.re[k];
    c.error.im[k] = static_cast<long double>(a.im[k]) - c.exact.im[k];
    const long double er = std::fabs(c.error.re[k]), ei = std::fabs(c.error.im[k]);
    if (er > c.max_error || ei > c.max_error) {
      c.max_error = std::max(er, ei);
      c.max_bin = static_cast<int>(k);
      c.max_imaginary = ei > er;
    }
    squares += c.error.re[k] * c.error.re[k] + c.error.im[k] * c.error.im[k];
    c.signal += c.exact.re[k] * c.exact.re[k] + c.exact.im[k] * c.exact.im[k];
    if (!InFieldRange(c.exact.re[k]) || !InFieldRange(c.exact.im[k]))
      c.out_of_range.push_back(static_cast<int>(k));
    if (a.stray_re[k]) c.strays.push_back({static_cast<int>(k), false});
    if (a.stray_im[k]) c.strays.push_back({static_cast<int>(k), true});
  }
  c.noise = squares;
  c.rms = std::sqrt(squares / (2 * kN));
  c.over_tolerance = c.max_error > static_cast<long double>(tolerance);
  c.pass = !c.over_tolerance && c.out_of_range.empty();
  if (!c.pass) c.failed_bin = c.over_tolerance ? c.max_bin : c.out_of_range.front();
  return c;
}

}  // namespace brunsvoll
