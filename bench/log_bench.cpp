// The log through the real main window: what a stored line costs in memory,
// and what the user waits for in a long log: select all + copy, saving every
// line to a file, scrolling to the end with the screenful painted, a press's
// lines appended and shown, and one very long line pasted, gone through and
// typed into.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/Unit1.h"
#include "app/startup.h"
#include "core/application.h"
#include "core/filelayer.h"
#include "support/bench_support.h"
#include "ui/logview.h"

namespace brunsvoll::bench {
namespace {

// A line of `width` characters that differs from its neighbours, as listings do.
std::string LineOf(int width, long n) {
  std::string line(static_cast<std::size_t>(width), ' ');
  for (std::size_t i = 0; i < line.size(); ++i)
    line[i] = "0123456789ABCDEF"[static_cast<std::size_t>(n + static_cast<long>(i) * 7) % 16];
  return line;
}

// The main window with `lines` lines of `width` characters in its log,
// appended `batch` lines a flush as handlers append them (a press of "Test"
// appends 128 lines of 23 characters), and painted once.
class FilledWindow {
 public:
  FilledWindow(long lines, int width, long batch = 10000) : app_(dialogs_, PosixFiles()) {
    StartUp(app_);
    Form1->Log().Clear();
    QApplication::processEvents();
    malloc_trim(0);
    before_ = ResidentBytes();
    std::string line = LineOf(width, 0);
    for (long i = 0; i < lines; ++i) {
      line[0] = "0123456789ABCDEF"[i % 16];
      Form1->Log().Append(line);
      if (i % batch == batch - 1) Form1->Log().Flush();
    }
    Form1->Log().Flush();
    QApplication::processEvents();
    after_ = ResidentBytes();
  }
  ~FilledWindow() {
    delete Form1;
    Form1 = nullptr;
    QApplication::processEvents();
  }
  double BytesPerLine(long lines) const { return double(after_ - before_) / double(lines); }

 private:
  SilentDialogs dialogs_;
  Application app_;
  long before_ = 0, after_ = 0;
};

void Key(QWidget* w, int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(w, &release);
}

// Memory: 1 000 000 lines of range(0) characters (23: a line of "Test";
// 85: a full reception line), 128 lines a flush as presses append them. The
// limit is 1.25 times the text's own bytes plus 16 bytes a line.
void BM_LogMemoryPerLine(benchmark::State& state) {
  const long lines = 1000000;
  const int width = static_cast<int>(state.range(0));
  double per_line = 0;
  for (auto _ : state) {
    FilledWindow window(lines, width, 128);
    per_line = window.BytesPerLine(lines);
  }
  state.counters["bytes_per_line"] = per_line;
  state.counters["limit_bytes_per_line"] = 1.25 * width + 16;
  state.counters["text_bytes_per_line"] = width;
}
BENCHMARK(BM_LogMemoryPerLine)->Arg(23)->Arg(85)->Iterations(1)->Unit(benchmark::kMillisecond);

// Select all (Ctrl+A) and copy (Ctrl+C) of 1 000 000 reception lines, the
// clipboard filled.
void BM_SelectAllAndCopy(benchmark::State& state) {
  FilledWindow window(state.range(0), 85);
  QWidget* memo = Form1->Memo1;
  memo->setFocus();
  qsizetype copied = 0;
  for (auto _ : state) {
    Key(memo, Qt::Key_A, Qt::ControlModifier);
    Key(memo, Qt::Key_C, Qt::ControlModifier);
    state.PauseTiming();
    copied = QGuiApplication::clipboard()->text().size();
    QGuiApplication::clipboard()->clear();
    Key(memo, Qt::Key_End, Qt::ControlModifier);
    state.ResumeTiming();
  }
  state.counters["copied_characters"] = double(copied);
}
BENCHMARK(BM_SelectAllAndCopy)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Every line of a 1 000 000-line log written to a file that replaces its
// target, as a save does: each line and its line break, in blocks of a
// megabyte, then the commit.
void BM_SaveEveryLine(benchmark::State& state) {
  FilledWindow window(state.range(0), 85);
  char dir[] = "/tmp/brunsvoll-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(dir) + "/log.txt";
  for (auto _ : state) {
    auto file = PosixFiles().CreateReplacing(path).value;
    if (!file) {
      state.SkipWithError("cannot create the file");
      break;
    }
    std::string block;
    Form1->Log().ForEachLine([&](std::string_view line) {
      block += line;
      block += '\n';
      if (block.size() >= 1 << 20) {
        file->Write(block.data(), block.size());
        block.clear();
      }
    });
    file->Write(block.data(), block.size());
    if (!file->Commit()) state.SkipWithError("cannot commit the file");
  }
  std::remove(path.c_str());
  rmdir(dir);
}
BENCHMARK(BM_SaveEveryLine)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Ctrl+End in a log of range(0) lines, from its top, and the screenful at
// the end painted. Before each, a line break typed at the top makes every
// line below it new to the view, so nothing laid out earlier is reused.
void BM_ScrollToEndAndPaint(benchmark::State& state) {
  FilledWindow window(state.range(0), 85);
  QWidget* memo = Form1->Memo1;
  memo->setFocus();
  QWidget* viewport = qobject_cast<QAbstractScrollArea*>(memo)->viewport();
  for (auto _ : state) {
    state.PauseTiming();
    Key(memo, Qt::Key_Home, Qt::ControlModifier);
    Key(memo, Qt::Key_Return, Qt::NoModifier);
    viewport->repaint();
    state.ResumeTiming();
    Key(memo, Qt::Key_End, Qt::ControlModifier);
    viewport->repaint();
  }
}
BENCHMARK(BM_ScrollToEndAndPaint)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// A press's 128 lines of 88 characters appended to a log of range(0) lines,
// flushed and the view painted at once, as the window shows them after the
// handler; with the ratio to the empty log's time, measured in the same run.
double press_empty_log_ns = 0;

void BM_AppendPressAndPaint(benchmark::State& state) {
  FilledWindow window(state.range(0), 88);
  QWidget* viewport = qobject_cast<QAbstractScrollArea*>(Form1->Memo1)->viewport();
  const std::string line = LineOf(88, 1);
  double total_ns = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 128; ++i) Form1->Log().Append(line);
    Form1->Log().Flush();
    viewport->repaint();
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(ns / 1e9);
    total_ns += ns;
  }
  const double mean_ns = total_ns / double(state.iterations());
  if (state.range(0) == 0)
    press_empty_log_ns = mean_ns;
  else if (press_empty_log_ns > 0)
    state.counters["ratio_to_empty_log"] = mean_ns / press_empty_log_ns;
}
BENCHMARK(BM_AppendPressAndPaint)
    ->Arg(0)
    ->Arg(10000000)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// One line of range(0) letters `x` without a blank, pasted into an empty log
// (Ctrl+V, the view painted), Ctrl+End from the top, and a character typed at
// its end, each painted: a line of 16 MiB against one of 80 in the same run.
// The clipboard is filled and the log emptied outside the timing.
void BM_LongLine(benchmark::State& state) {
  FilledWindow window(0, 0);
  QWidget* memo = Form1->Memo1;
  memo->setFocus();
  QWidget* viewport = qobject_cast<QAbstractScrollArea*>(memo)->viewport();
  const QString line(static_cast<qsizetype>(state.range(0)), QLatin1Char('x'));
  double paste_ms = 0, end_ms = 0, typed_ms = 0;
  auto timed = [](const std::function<void()>& act) {
    const auto start = std::chrono::steady_clock::now();
    act();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  for (auto _ : state) {
    Form1->Log().Clear();
    QGuiApplication::clipboard()->setText(line);
    viewport->repaint();
    const double paste = timed([&] {
      Key(memo, Qt::Key_V, Qt::ControlModifier);
      viewport->repaint();
    });
    Key(memo, Qt::Key_Home, Qt::ControlModifier);
    viewport->repaint();
    const double end = timed([&] {
      Key(memo, Qt::Key_End, Qt::ControlModifier);
      viewport->repaint();
    });
    const double typed = timed([&] {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
      QApplication::sendEvent(memo, &press);
      viewport->repaint();
    });
    state.SetIterationTime((paste + end + typed) / 1e3);
    paste_ms += paste;
    end_ms += end;
    typed_ms += typed;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["paste_ms"] = paste_ms / n;
  state.counters["ctrl_end_ms"] = end_ms / n;
  state.counters["typed_ms"] = typed_ms / n;
  state.counters["limit_ms"] = 50;
  QGuiApplication::clipboard()->clear();
}
BENCHMARK(BM_LongLine)
    ->Arg(80)
    ->Arg(16 << 20)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brunsvoll::bench
