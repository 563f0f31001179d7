// Opening a menu of the main window while it is idle, against a bare Qt
// window of the same size with the same menus, in the same run. A trial
// posts a click on the first menu's title and measures the time until the
// menu has been painted and the event loop is free again (whatever else the
// click made the window paint included); Escape closes it, and the next
// trial follows after a random pause. The two windows take turns, so that
// both see the same load of the machine.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <chrono>
#include <random>
#include <vector>

#include "app/Unit1.h"
#include "app/startup.h"
#include "core/application.h"
#include "support/bench_support.h"
#include "user_input.h"

namespace brunsvoll::bench {
namespace {

using Clock = std::chrono::steady_clock;

// A window with nothing but the main window's menus, at its size.
class BareWindow final : public QMainWindow {
 public:
  BareWindow() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    for (const char* item : {"Open", "Save", "Exit"}) file->addAction(QString::fromLatin1(item));
    QMenu* properties = menuBar()->addMenu(QStringLiteral("Properties"));
    properties->addAction(QStringLiteral("Port settings"));
    properties->addAction(QStringLiteral("Acquisition interval..."));
    menuBar()->addMenu(QStringLiteral("Tools"))->addAction(QStringLiteral("Check tolerance..."));
    auto* client = new QWidget(this);
    client->setFixedSize(1387, 657);
    setCentralWidget(client);
  }
};

// Opens the first menu of `window` with a click and measures until it has
// been painted and the event loop is free; then closes it with Escape.
class MenuOpener final : public QObject {
 public:
  explicit MenuOpener(QMainWindow* window)
      : bar_(window->menuBar()), menu_(bar_->actions().front()->menu()) {
    menu_->installEventFilter(this);
  }
  double OpenMs() {
    const QPoint at = bar_->actionGeometry(bar_->actions().front()).center();
    painted_ = false;
    started_ = Clock::now();
    testing::PostClick(bar_, at, bar_->mapToGlobal(at));
    QEventLoop loop;
    loop_ = &loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    loop_ = nullptr;
    const double ms = std::chrono::duration<double, std::milli>(done_ - started_).count();
    const auto closing = Clock::now();
    QCoreApplication::postEvent(menu_,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(menu_,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    while (menu_->isVisible()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // What the closing repaints is painted in the passes that follow.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QGuiApplication::sync();
    close_ms = std::chrono::duration<double, std::milli>(Clock::now() - closing).count();
    return ms;
  }
  double close_ms = 0;  // the last closing, until the window system has drawn it
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_ && loop_) {
      painted_ = true;
      // Runs once the loop has finished this pass: the paint and whatever
      // the same pass painted besides.
      QTimer::singleShot(0, loop_, [this] {
        // On a window system, until its server has drawn what was sent.
        QGuiApplication::sync();
        done_ = Clock::now();
        loop_->quit();
      });
    }
    return false;
  }

 private:
  QMenuBar* bar_;
  QMenu* menu_;
  bool painted_ = false;
  QEventLoop* loop_ = nullptr;
  Clock::time_point started_, done_;
};

void Pause(std::mt19937& random) {
  std::uniform_int_distribution<int> ms(20, 60);
  QEventLoop loop;
  QTimer::singleShot(ms(random), &loop, &QEventLoop::quit);
  loop.exec();
}

void BM_MenuOpening(benchmark::State& state) {
  SilentDialogs dialogs;
  Application app(dialogs, PosixFiles());
  StartUp(app);
  // Beside the main window, not over it, where the screen is wide enough:
  // then neither window's menu opens over the other window.
  BareWindow bare;
  bare.move(Form1->frameGeometry().right() + 20, 0);
  bare.show();
  MenuOpener brunsvoll(Form1), plain(&bare);
  std::vector<double> ours, theirs, ours_close, theirs_close;
  std::mt19937 random(11);
  for (int warm = 0; warm < 5; ++warm) {
    brunsvoll.OpenMs();
    plain.OpenMs();
  }
  for (auto _ : state) {
    for (int trial = 0; trial < state.range(0); ++trial) {
      ours.push_back(brunsvoll.OpenMs());
      ours_close.push_back(brunsvoll.close_ms);
      Pause(random);
      theirs.push_back(plain.OpenMs());
      theirs_close.push_back(plain.close_ms);
      Pause(random);
    }
  }
  delete Form1;
  Form1 = nullptr;
  state.counters["trials"] = double(ours.size());
  state.counters["p99_ms"] = testing::Quantile(ours, 0.99);
  state.counters["median_ms"] = testing::Quantile(ours, 0.5);
  state.counters["bare_p99_ms"] = testing::Quantile(theirs, 0.99);
  state.counters["bare_median_ms"] = testing::Quantile(theirs, 0.5);
  state.counters["p99_ratio"] = testing::Quantile(ours, 0.99) / testing::Quantile(theirs, 0.99);
  state.counters["close_median_ms"] = testing::Quantile(ours_close, 0.5);
  state.counters["bare_close_median_ms"] = testing::Quantile(theirs_close, 0.5);
}
BENCHMARK(BM_MenuOpening)
    ->ArgName("trials")
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace brunsvoll::bench
