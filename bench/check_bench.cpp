// "Check the board's answer": one press through the main window (the exact
// transform, the 137 lines of its listing into the log, the status line), on
// the offscreen platform, into an empty log and into one of 1 000 000 lines.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <chrono>
#include <cmath>
#include <string>

#include "app/Unit1.h"
#include "app/startup.h"
#include "check/board_check.h"
#include "check/diagnosis.h"
#include "core/application.h"
#include "core/workspace.h"
#include "support/bench_support.h"
#include "tools/board/board.h"

namespace brunsvoll::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The frame of "cos X" + "sin X" as sent, and the virtual board's answer to
// it as received.
void FillWorkspace() {
  std::array<std::uint32_t, 128> words{};
  std::size_t at = 0;
  const auto put = [&at](auto& buf, std::uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8)
      buf[at++] = static_cast<std::uint8_t>(word >> shift);
  };
  workspace::sent_copy[at++] = 0x33;
  put(workspace::sent_copy, 0x8000);
  put(workspace::sent_copy, 128);
  for (int n = 0; n < 128; ++n) {
    const long double angle = 2 * 3.141592653589793238L * n / 128;
    const auto re = static_cast<std::uint16_t>(std::lround(512 * std::cos(angle)));
    const auto im = static_cast<std::uint16_t>(std::lround(512 * std::sin(angle)));
    words[static_cast<std::size_t>(n)] = std::uint32_t{im} << 16 | re;
    put(workspace::sent_copy, words[static_cast<std::size_t>(n)]);
  }
  workspace::sent_len = static_cast<std::int32_t>(at);
  const auto answer = board::EncodeBins(board::BoardFft(words));
  std::copy(answer.begin(), answer.end(), workspace::answer_buf.begin());
  workspace::answer_len = static_cast<std::int32_t>(answer.size());
}

// The check alone, as a program checking many frames calls it: the frame and
// the answer in, the figures and the verdict out, no listing made.
void BM_CheckBoardAnswerAlone(benchmark::State& state) {
  FillWorkspace();
  const std::span sent(workspace::sent_copy.data(), static_cast<std::size_t>(workspace::sent_len));
  const std::span received(workspace::answer_buf.data(),
                           static_cast<std::size_t>(workspace::answer_len));
  bool pass = true;
  for (auto _ : state) {
    const BoardCheck check = CheckBoardAnswer(sent, received, 64);
    pass = pass && check.pass;
    benchmark::DoNotOptimize(check.max_error);
  }
  if (!pass) state.SkipWithError("the check did not pass");
}
BENCHMARK(BM_CheckBoardAnswerAlone)->Unit(benchmark::kMicrosecond);

// The whole diagnosis of one answer that no fault of the catalogue
// reproduces (two bits flipped in two words), so that every row is tried:
// the reference, each variant and its comparison.
void BM_DiagnoseOneAnswer(benchmark::State& state) {
  FillWorkspace();
  const FrameWords sent = *FrameWordsOf(
      std::span(workspace::sent_copy.data(), static_cast<std::size_t>(workspace::sent_len)));
  AnswerWords got = *AnswerWordsOf(
      std::span(workspace::answer_buf.data(), static_cast<std::size_t>(workspace::answer_len)));
  got[75] ^= 1u << 12;
  got[200] ^= 3u;
  benchmark::IterationCount closest = 0;
  for (auto _ : state) {
    const Diagnosis d = Diagnose(sent, got);
    closest += d.closest ? 1 : 0;
    benchmark::DoNotOptimize(d.differing_parts);
  }
  if (closest != state.iterations()) state.SkipWithError("a fault was named");
}
BENCHMARK(BM_DiagnoseOneAnswer)->Unit(benchmark::kMicrosecond);

double empty_log_ns = 0;

// range(0): lines in the log before the checks.
void BM_CheckTheBoardsAnswer(benchmark::State& state) {
  SilentDialogs dialogs;
  Application app(dialogs, PosixFiles());
  StartUp(app);
  FillWorkspace();
  const std::string line(88, '0');
  while (Form1->Log().Count() < state.range(0)) {
    for (int r = 0; r < 10000 && Form1->Log().Count() < state.range(0); ++r)
      Form1->Log().Append(line);
    Form1->Log().Flush();
  }
  QApplication::processEvents();

  double total_ns = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    Form1->Checktheboardsanswer1->trigger();
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    state.SetIterationTime(ns / 1e9);
    total_ns += ns;
    if (state.range(0) == 0) Form1->Log().Clear();  // keep the empty log empty
  }
  const double mean_ns = total_ns / double(state.iterations());
  if (state.range(0) == 0)
    empty_log_ns = mean_ns;
  else if (empty_log_ns > 0)
    state.counters["ratio_to_empty_log"] = mean_ns / empty_log_ns;
  state.counters["log_lines"] = double(state.range(0));
  if (Form1->Edit2->text().startsWith(QStringLiteral("Board answer PASS")) == false)
    state.SkipWithError("the check did not pass");
  delete Form1;
  Form1 = nullptr;
  QApplication::processEvents();
}
BENCHMARK(BM_CheckTheBoardsAnswer)
    ->Arg(0)
    ->Arg(1000000)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brunsvoll::bench
