// The 128-point workbench: one full press of each of its three buttons
// through the main window (handler, log insert and status line included),
// on the offscreen platform. Each must stay far below a frame (16 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <cstdio>
#include <string>

#include "app/Unit1.h"
#include "app/startup.h"
#include "core/application.h"
#include "support/bench_support.h"

namespace brunsvoll::bench {
namespace {

// The main window with "cos X" and "sin X" ticked, or with every harmonic
// and the constant level (the generator's heaviest case: 16384 sines and
// cosines), and a spectrum computed. The log is emptied now and then,
// outside the timing, so that it does not grow without bound.
class Window {
 public:
  explicit Window(bool all_harmonics = true) : app_(dialogs_, PosixFiles()) {
    StartUp(app_);
    for (int k = 1; k <= (all_harmonics ? 64 : 1); ++k) {
      Form1->SineBox(k)->setChecked(true);
      Form1->CosineBox(k)->setChecked(true);
    }
    Form1->CheckBox(13)->setChecked(all_harmonics);
    Form1->Button16->click();
    Form1->Button15->click();
    QApplication::processEvents();
  }
  ~Window() {
    delete Form1;
    Form1 = nullptr;
  }

  void Press(benchmark::State& state, QPushButton* button) {
    long presses = 0;
    for (auto _ : state) {
      button->click();
      if (++presses % 256 == 0) {
        state.PauseTiming();
        Form1->Log().Clear();
        state.ResumeTiming();
      }
    }
  }

 private:
  SilentDialogs dialogs_;
  Application app_;
};

void BM_GenerateInputCosXSinX(benchmark::State& state) {
  Window w(false);
  w.Press(state, Form1->Button16);
}
BENCHMARK(BM_GenerateInputCosXSinX)->Unit(benchmark::kMicrosecond);

void BM_GenerateInputAllHarmonics(benchmark::State& state) {
  Window w;
  w.Press(state, Form1->Button16);
}
BENCHMARK(BM_GenerateInputAllHarmonics)->Unit(benchmark::kMicrosecond);

void BM_Calculate128WithListing(benchmark::State& state) {
  Window w;
  w.Press(state, Form1->Button15);
}
BENCHMARK(BM_Calculate128WithListing)->Unit(benchmark::kMicrosecond);

// Writes fft_01_80auto.asm into a temporary working directory.
void BM_GenerateScript(benchmark::State& state) {
  char dir[] = "/tmp/brunsvoll-bench-XXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string start = PosixFiles().CurrentDirectory();
  PosixFiles().SetCurrentDirectory(dir);
  {
    Window w;
    w.Press(state, Form1->Button14);
  }
  std::remove((std::string(dir) + "/fft_01_80auto.asm").c_str());
  PosixFiles().SetCurrentDirectory(start);
  rmdir(dir);
}
BENCHMARK(BM_GenerateScript)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brunsvoll::bench
