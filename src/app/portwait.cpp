#include "app/portwait.h"

#include <poll.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include "core/application.h"

namespace brunsvoll {

using Clock = std::chrono::steady_clock;

namespace {
thread_local EventLoopPortWait* this_thread_wait = nullptr;
}  // namespace

EventLoopPortWait::EventLoopPortWait(Application& app)
    : app_(app), thread_(QThread::currentThread()), replaced_(InstallPortWait(this)) {
  this_thread_wait = this;
}

EventLoopPortWait::~EventLoopPortWait() {
  InstallPortWait(replaced_);
  if (this_thread_wait == this) this_thread_wait = nullptr;
}

EventLoopPortWait* EventLoopPortWait::OfThisThread() { return this_thread_wait; }

void EventLoopPortWait::Answer() {
  if (!app_.Busy() || waiting_ || QThread::currentThread() != thread_ || app_.Terminated()) return;
  waiting_ = true;
  struct Done {
    bool& waiting;
    ~Done() { waiting = false; }
  } done{waiting_};
  app_.Flush();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int EventLoopPortWait::Wait(int fd, short events, Clock::time_point deadline) {
  if (!app_.Busy() || waiting_ || QThread::currentThread() != thread_)
    return PollWait(fd, events, deadline);
  waiting_ = true;
  struct Done {
    bool& waiting;
    ~Done() { waiting = false; }
  } done{waiting_};

  QEventLoop loop;
  QSocketNotifier notifier(static_cast<qintptr>(fd),
                           (events & POLLOUT) ? QSocketNotifier::Write : QSocketNotifier::Read);
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  bool woken = false;
  const auto wake = [&] {
    woken = true;
    loop.quit();
  };
  QObject::connect(&notifier, &QSocketNotifier::activated, &loop, wake);
  QObject::connect(&timer, &QTimer::timeout, &loop, wake);

  for (;;) {
    // A look without waiting: what poll() reports now is the answer, so the
    // transfer sees the same events, hang-ups included, as with the plain
    // wait.
    const int ready = PollWait(fd, events, Clock::now());
    if (ready != 0) return ready;
    const auto now = Clock::now();
    if (now >= deadline) return 0;
    timer.start(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    woken = false;
    loop.exec();
    // The loop left without being woken: the application is quitting and
    // the event loops are ending. The handler still gets its whole wait.
    if (!woken) return PollWait(fd, events, deadline);
  }
}

}  // namespace brunsvoll
