/*
 * Times progress bar updates sent across threads and prints the average of one. RunBarSends owns
 * the window and pumps messages while a worker sends; both use one Sends on the caller's stack,
 * whose seconds the worker fills before it ends.
 */
#include "bench/BarSend.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstdio>

#include "support/PerfClock.h"

namespace {

struct Sends {
  HWND bar;
  int count;
  double seconds;
};

DWORD WINAPI SendPositions(LPVOID parameter) {
  Sends& sends = *static_cast<Sends*>(parameter);
  const LONGLONG start = PerformanceNow();
  // Positions stay within the bar's range of 0 to 100: i = 100 gives 100, i = 101 starts over at
  // 0.
  for (int i = 0; i < sends.count; ++i) SendMessageA(sends.bar, PBM_SETPOS, i % 101, 0);
  sends.seconds = SecondsBetween(start, PerformanceNow());
  return 0;
}

}  // namespace

int RunBarSends() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  // Hidden, as the bench's batch bar is (its owner left hidden: see BatchDriver).
  const HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_POPUP, 10, 10, 360, 20, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
  if (!bar) return 3;
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  Sends sends{bar, 1000, 0};
  const HANDLE thread = CreateThread(nullptr, 0, SendPositions, &sends, 0, nullptr);
  if (!thread) {
    DestroyWindow(bar);
    return 3;
  }
  // WAIT_OBJECT_0 + 1 means messages have come, WAIT_OBJECT_0 that the worker has ended. Waiting
  // on the thread alone would hang both, as SendMessageA returns only once this thread has handled
  // the message.
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG message;  // peeking runs the sent messages
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  CloseHandle(thread);
  DestroyWindow(bar);
  std::printf("op_bar_send_ms=%.4f\n", sends.seconds * 1000 / sends.count);
  return 0;
}
