/*
 * Gives a batch the window and progress bar it reports to, and measures what comes back. The
 * constructor makes the windows and binds them to the program's globals; Run starts the batch,
 * then dispatches this thread's messages until the end message arrives. The static window
 * procedures have no object to reach, so they pass results to Run through g_ended and g_positions.
 */
#include "harness/BatchHost.h"

#include <commctrl.h>

#include "batch/BatchRunner.h"
#include "ui/MainDlgControls.h"

namespace {

const char kHostClass[] = "RomTrimBatchHost";

// One host at a time: the runner's globals name one dialog and one bar.
bool g_ended = false;
// Points into the result of the Run in progress; null at other times, when positions are dropped.
std::vector<int>* g_positions = nullptr;
WNDPROC g_progressBase = nullptr;

bool RegisterHostClass(WNDPROC proc) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kHostClass;
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

LONGLONG PerformanceNow() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

double SecondsBetween(LONGLONG from, LONGLONG to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to - from) / static_cast<double>(frequency.QuadPart);
}

// Runs on the thread that made the window, the same one that polls g_ended, so a plain bool is
// enough.
LRESULT CALLBACK BatchHost::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TRIM_BATCH_ENDED) g_ended = true;
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK BatchHost::ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PBM_SETPOS && g_positions) g_positions->push_back(static_cast<int>(wParam));
  return CallWindowProcA(g_progressBase, window, message, wParam, lParam);
}

BatchHost::BatchHost() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  if (!RegisterHostClass(DialogProc)) return;
  m_dialog = CreateWindowExA(0, kHostClass, "RomTrim batch host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 120, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  if (!m_dialog) return;
  m_progress = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 10, 360, 20, m_dialog, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  if (!m_progress) return;
  g_progressBase =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(m_progress, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ProgressProc)));
  // Left hidden: under Xvfb with no window manager, Wine waits 2 s for every managed
  // window that goes away; the boxes still find their owner and the bar its messages.
  m_view.Attach(m_dialog);
  g_hMainDlg = m_dialog;
  g_Progress.Attach(m_progress);
}

BatchHost::~BatchHost() {
  {
    // A batch that outlived its Run (a time-out) may still show a box: dismiss it.
    BoxCatcher catcher(m_dialog);
    StopTrimBatchAndWait();
  }
  // Unbound after the call that stops the batch, and before the window these name is destroyed.
  g_Progress.Detach();
  g_hMainDlg = nullptr;
  m_view.Detach();
  if (m_dialog) DestroyWindow(m_dialog);
}

bool BatchHost::PumpUntilEnded(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!g_ended) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD spent = GetTickCount() - start;
    if (spent >= timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - spent, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return true;
}

BatchRun BatchHost::Run(DWORD timeoutMs, DWORD pollMs) {
  BatchRun run;
  if (!ok()) return run;
  // Cleared before the start, or the end message of an earlier batch would end this run at once.
  g_ended = false;
  g_positions = &run.positions;
  {
    // Must be watching before the batch starts: a box left open holds up the worker that shows it.
    BoxCatcher catcher(m_dialog, pollMs);
    const LONGLONG start = PerformanceNow();
    run.started = StartTrimBatch(&m_view);
    if (run.started) run.ended = PumpUntilEnded(timeoutMs);
    const LONGLONG end = PerformanceNow();
    run.secondsToEnd = SecondsBetween(start, end);
    run.boxes = catcher.Boxes();
    if (!run.boxes.empty()) run.secondsToFirstBox = SecondsBetween(start, run.boxes[0].foundAt);
  }
  g_positions = nullptr;
  return run;
}
