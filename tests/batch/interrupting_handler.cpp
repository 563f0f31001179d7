// Preloaded into brunsvoll-batch by a test: a SIGUSR1 handler installed
// without SA_RESTART, as a profiler or a library may install one, so that
// the signal interrupts a read the program waits in.
#include <signal.h>

namespace {

void Nothing(int) {}

__attribute__((constructor)) void InstallInterruptingHandler() {
  struct sigaction sa {};
  sa.sa_handler = Nothing;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGUSR1, &sa, nullptr);
}

}  // namespace
