/*
 * Runs a trim batch from the test thread against a hidden main window and progress bar, and
 * gathers what the batch showed into a BatchRun. The bar's replaced procedure records range and
 * position messages, the main window counts end messages, and PumpUntil runs the message loop
 * until enough has arrived. CollectBar then moves the record into the run and clears it. That
 * record is global to the file, so two drivers in use at once would mix their messages.
 */
#include "support/BatchDriver.h"

#include <atomic>
#include <cstdint>

#include "batch/BatchRunner.h"

namespace {

const char kMainClass[] = "RomTrimBatchDriver";

// The bar and the main window belong to the test thread: only it runs their procedures.
std::vector<BarMessage> g_recorded;
std::atomic<size_t> g_recordedCount{0};  // g_recorded.size(), for the box watcher's thread
WNDPROC g_barProc = nullptr;
int g_endedMessages = 0;

void ClearRecord() {
  g_recorded.clear();
  g_recordedCount = 0;
  g_endedMessages = 0;
}

LRESULT CALLBACK RecordingBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PBM_SETRANGE || message == PBM_SETPOS) {
    g_recorded.push_back(BarMessage{message, wParam, lParam});
    g_recordedCount = g_recorded.size();
  }
  return CallWindowProcA(g_barProc, window, message, wParam, lParam);
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TRIM_BATCH_ENDED) ++g_endedMessages;
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterMainClass() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSA type = {};
  type.lpfnWndProc = MainProc;
  type.hInstance = GetModuleHandleA(nullptr);
  type.lpszClassName = kMainClass;
  // A later driver in the same process finds the class already there, which counts as success.
  return RegisterClassA(&type) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Runs this thread's messages until the batch has ended or the bar has received
// barMessages messages; false after timeoutMs.
bool PumpUntil(DWORD timeoutMs, size_t barMessages) {
  const DWORD start = GetTickCount();
  while (g_endedMessages == 0 && g_recorded.size() < barMessages) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD spent = GetTickCount() - start;
    if (spent >= timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - spent, QS_ALLINPUT);
    MSG message;
    // Peeking also delivers messages sent from other threads. The queue is drained before the
    // loop's condition is tested again, so more than barMessages may be recorded.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return true;
}

void AppendBoxes(BatchRun& run, const BoxWatcher& watcher) {
  const std::vector<SeenBox> boxes = watcher.Boxes();
  run.boxes.insert(run.boxes.end(), boxes.begin(), boxes.end());
}

}  // namespace

std::vector<int> BatchRun::Positions() const {
  std::vector<int> positions;
  for (const BarMessage& m : bar)
    if (m.message == PBM_SETPOS) positions.push_back(static_cast<int>(m.wParam));
  return positions;
}

std::vector<BarMessage> StartedBatchBar(const std::vector<int>& positions) {
  // MAKELPARAM(0, 100) is the range 0 to 100. Positions {50} give the range, 0 and 50;
  // FullBatchBar then adds 100 and 0.
  std::vector<BarMessage> bar = {{PBM_SETRANGE, 0, MAKELPARAM(0, 100)}, {PBM_SETPOS, 0, 0}};
  for (int position : positions) bar.push_back({PBM_SETPOS, static_cast<WPARAM>(position), 0});
  return bar;
}

std::vector<BarMessage> FullBatchBar(const std::vector<int>& positions) {
  std::vector<BarMessage> bar = StartedBatchBar(positions);
  bar.push_back({PBM_SETPOS, 100, 0});
  bar.push_back({PBM_SETPOS, 0, 0});
  return bar;
}

BatchDriver::BatchDriver() {
  if (!RegisterMainClass()) {
    m_error = GetLastError();
    return;
  }
  // Left hidden: under Xvfb with no window manager, Wine waits 2 s for every managed
  // window that goes away; the boxes still find their owner and the bar its messages.
  m_main = CreateWindowExA(0, kMainClass, "RomTrim batch driver", WS_OVERLAPPEDWINDOW, 10, 10, 400, 200, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
  if (m_main)
    m_progress = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 10, 360, 20, m_main, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  if (!ok()) {
    m_error = GetLastError();
    return;
  }
  // The call returns the procedure it replaces, which RecordingBarProc needs to pass messages on.
  g_barProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(m_progress, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingBarProc)));
  ClearRecord();
}

BatchDriver::~BatchDriver() {
  {
    // A batch left running (a time-out, a failed test) would outlive the windows.
    BoxWatcher watcher(m_main);
    StopTrimBatchAndWait();
  }
  // Takes the child bar with it, and works only on the thread that created the window.
  if (m_main) DestroyWindow(m_main);
}

void BatchDriver::CollectBar(BatchRun& run) {
  run.bar.insert(run.bar.end(), g_recorded.begin(), g_recorded.end());
  run.endedMessages += g_endedMessages;
  ClearRecord();
}

bool BatchDriver::Start() const { return StartTrimBatch(m_main, m_progress); }

BatchRun BatchDriver::Run(DWORD timeoutMs, DWORD pollMs) {
  BatchRun run;
  if (!ok()) return run;
  // An end message left from an earlier batch would make PumpUntil return at once.
  ClearRecord();
  {
    BoxWatcher watcher(m_main, pollMs, &g_recordedCount);
    const LONGLONG start = PerformanceNow();
    run.started = Start();
    if (run.started) run.timedOut = !PumpUntil(timeoutMs, SIZE_MAX);
    run.secondsToEnd = SecondsBetween(start, PerformanceNow());
    AppendBoxes(run, watcher);
    if (!run.boxes.empty()) run.secondsToFirstBox = SecondsBetween(start, run.boxes[0].foundAt);
  }
  // Done after the watcher's scope ends, since collecting zeroes the counter the watcher was
  // given.
  CollectBar(run);
  return run;
}

void BatchDriver::PumpUntilEnded(BatchRun& run, DWORD timeoutMs) {
  {
    BoxWatcher watcher(m_main, 1, &g_recordedCount);
    if (!PumpUntil(timeoutMs, SIZE_MAX)) run.timedOut = true;
    AppendBoxes(run, watcher);
  }
  CollectBar(run);
}

// The count is the total since the record was last cleared: with 2 recorded, a count of 3 waits
// for one more. The batch ending also stops the wait, without a time-out. The record stays for a
// later PumpUntilEnded to collect.
void BatchDriver::PumpUntilBarMessages(BatchRun& run, size_t count, DWORD timeoutMs) {
  BoxWatcher watcher(m_main, 1, &g_recordedCount);
  if (!PumpUntil(timeoutMs, count)) run.timedOut = true;
  AppendBoxes(run, watcher);
}

void AddJob(const std::string& input, const std::string& output, RomKind kind) {
  // The current count is the next free slot: at 2 the job goes to slot 2 and the count becomes 3.
  const uint32_t slot = JobTable.count;
  JobTable.inputPaths[slot] = input.c_str();
  JobTable.outputPaths[slot] = output.c_str();
  JobTable.kinds[slot] = kind;
  JobTable.count = slot + 1;
}
