// Opening a menu of the main window while it is idle, against a bare Qt
// window of the same size with the same menus, in the same run. A trial
// posts a click on the first menu's title and measures the time until the
// menu has been painted and the event loop is free again (whatever else the
// click made the window paint included); Escape closes it, and the next
// trial follows after a random pause. The two windows take turns, so that
// both see the same load of the machine.
//
// log_focus:0 as the window starts; log_focus:1 with a screenful of lines in
// the log and the keyboard focus in it, the cursor blinking, as when the
// user has been working in the log (a menu takes the focus while it is open,
// and gives it back).
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/startup.h"
#include "core/application.h"
#include "support/bench_support.h"
#include "ui/logview.h"
#include "user_input.h"

namespace brunsvoll::bench {
namespace {

using Clock = std::chrono::steady_clock;

// A window with nothing but the main window's menus (the same titles and
// items, copied from its menu bar, so that both bars paint as much), at its
// size.
class BareWindow final : public QMainWindow {
 public:
  explicit BareWindow(const QMainWindow& like) {
    for (const QAction* title : like.menuBar()->actions()) {
      if (!title->menu()) continue;
      QMenu* menu = menuBar()->addMenu(title->text());
      for (const QAction* item : title->menu()->actions()) {
        if (item->isSeparator())
          menu->addSeparator();
        else
          menu->addAction(item->text())->setEnabled(item->isEnabled());
      }
    }
    auto* client = new QWidget(this);
    client->setFixedSize(like.centralWidget()->size());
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
  const bool log_focus = state.range(1) != 0;
  if (log_focus) {
    for (int i = 0; i < 200; ++i)
      Form1->Log().Append("0123ABCD   4567EF01   89ABCDEF   line " + std::to_string(i));
    Form1->Log().Flush();
  }
  // Beside the main window, not over it, where the screen is wide enough:
  // then neither window's menu opens over the other window.
  BareWindow bare(*Form1);
  bare.move(Form1->frameGeometry().right() + 20, 0);
  bare.show();
  // The pointer away from both windows, so that neither sees it come and
  // go when its menu opens and closes.
  const QRect screen = bare.screen()->geometry();
  QCursor::setPos(screen.bottomRight() - QPoint(1, 1));
  MenuOpener brunsvoll(Form1), plain(&bare);
  std::vector<double> ours, theirs, ours_close, theirs_close;
  std::mt19937 random(11);
  for (int warm = 0; warm < 5; ++warm) {
    brunsvoll.OpenMs();
    plain.OpenMs();
  }
  if (log_focus) {
    Form1->activateWindow();
    Form1->Memo1->setFocus();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
    ->ArgNames({"trials", "log_focus"})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace brunsvoll::bench
