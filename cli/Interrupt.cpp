#include "cli/Interrupt.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <atomic>
#include <initializer_list>

using namespace romtrim;

namespace {

CancelFlag g_stop{false};
std::atomic<int> g_status{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a handler may only touch lock-free atomics");

// The first request decides the status; a second one (Ctrl-C pressed again) changes nothing.
void Stop(int status) {
  int none = 0;
  g_status.compare_exchange_strong(none, status);
  g_stop.store(true);
}

#ifdef _WIN32

// Runs on a thread of its own. The console closing (and a logoff or shutdown) ends the
// process once this returns: it waits, so that the run can clean up and exit first.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      Stop(130);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Stop(143);
      Sleep(10000);  // the system's own limit (5 s) comes first
      return TRUE;
  }
  return FALSE;
}

#else

extern "C" void OnSignal(int number) { Stop(number == SIGINT ? 130 : 143); }

#endif

}  // namespace

void CatchInterrupts() {
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the reads and writes go on; the loops look at the flag
  for (const int number : {SIGINT, SIGTERM}) {
    struct sigaction before = {};
    // One the shell set to be ignored (a job started with &) stays ignored.
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
#endif
}

const CancelFlag* InterruptFlag() { return &g_stop; }

int InterruptStatus() { return g_status.load(); }
