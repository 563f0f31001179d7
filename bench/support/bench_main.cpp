// Benchmark main: a QApplication on the offscreen platform, as the program
// and the batch driver run it.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "core/application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication::setApplicationName(QString::fromLatin1(brunsvoll::Application::kTitle));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
