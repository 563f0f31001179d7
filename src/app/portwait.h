// The port wait of the windows' thread: while a handler waits on the serial
// port, Qt's event loop runs, so the windows paint and answer the user.
//
// Whatever the user starts meanwhile (a button, a menu item, the close box)
// and every tick of the timer goes through Application::Run, which queues it
// behind the waiting handler, so handlers still never overlap. The transfer
// itself is unchanged: it still ends when its bytes have come or gone or at
// its deadline, because the wait reports exactly what poll() would.
#pragma once

#include <QThread>
#include <chrono>

#include "serial/port.h"

namespace brunsvoll {

class Application;

class EventLoopPortWait final : public PortWait {
 public:
  // Installs itself for the transfers made on the calling thread, the one
  // that runs the windows; the destructor puts back the wait it replaced.
  explicit EventLoopPortWait(Application& app);
  ~EventLoopPortWait() override;
  EventLoopPortWait(const EventLoopPortWait&) = delete;
  EventLoopPortWait& operator=(const EventLoopPortWait&) = delete;

  // Runs the event loop until `fd` is ready for `events` or `deadline`
  // passes, while a handler runs (so that the application queues what is
  // started meanwhile). Outside a handler, inside a wait of its own, or once
  // the event loops are ending, it waits as the plain wait does.
  int Wait(int fd, short events, std::chrono::steady_clock::time_point deadline) override;

  // Lets the windows answer in the middle of a long handler that does not
  // wait on the port (a tick listing many reads): the log shows the lines
  // appended so far and the events that have come are handled, as during a
  // wait. Does nothing where Wait would wait as the plain wait does.
  void Answer();
  // The wait installed for the calling thread's windows, or null (the batch
  // driver runs its windows without one).
  static EventLoopPortWait* OfThisThread();

 private:
  Application& app_;
  QThread* const thread_;
  PortWait* const replaced_;
  bool waiting_ = false;
};

}  // namespace brunsvoll
