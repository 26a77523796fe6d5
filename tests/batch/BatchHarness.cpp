/*
 * Runs trim batches against a hidden main window and progress bar, and records what a user would
 * have seen. The bar's window procedure is replaced to log range and position messages, and the
 * main window counts the end-of-batch messages. The pump loops dispatch messages on the test
 * thread, dismiss the message boxes they find and move the log into a BatchRun. BoxWatcher does
 * the dismissing from a thread of its own while the test thread is blocked. The log and the count
 * are globals, so one harness can be in use at a time.
 */
#include "BatchHarness.h"

#include <commctrl.h>

#include <algorithm>
#include <mutex>

#include "batch/BatchRunner.h"
#include "skin/SkinKit.h"
#include "ui/MainDlgControls.h"

namespace {

std::vector<BarMessage> g_recorded;  // touched only on the test thread
// The progress bar's own procedure, to which RecordingBarProc passes every message on, so the bar
// still works while it is recorded.
WNDPROC g_barProc = nullptr;
int g_endedMessages = 0;

LRESULT CALLBACK RecordingBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PBM_SETRANGE || message == PBM_SETPOS) g_recorded.push_back(BarMessage{message, wParam, lParam});
  return CallWindowProcA(g_barProc, window, message, wParam, lParam);
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TRIM_BATCH_ENDED) ++g_endedMessages;
  return DefWindowProcA(window, message, wParam, lParam);
}

const char kMainClass[] = "RomTrimBatchTestMain";

void RegisterMainClass() {
  // The static's initializer runs once per process, however many harnesses are made: registering
  // the same class name again would fail.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    WNDCLASSA type = {};
    type.lpfnWndProc = MainProc;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = kMainClass;
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    return RegisterClassA(&type) != 0;
  }();
  (void)registered;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  char text[4096] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

struct BoxSearch {
  HWND owner;
  const std::vector<HWND>* dismissed;
  HWND found;
};

// TRUE goes on with the enumeration, FALSE ends it at the first match. "#32770" is the system's
// dialog class, which message boxes have. Boxes already dismissed are passed over because the
// posted OK may not have closed them yet, and one box would be counted twice.
BOOL CALLBACK FindBox(HWND window, LPARAM lParam) {
  BoxSearch& search = *reinterpret_cast<BoxSearch*>(lParam);
  if (ClassOf(window) != "#32770" || GetWindow(window, GW_OWNER) != search.owner) return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  if (std::find(search.dismissed->begin(), search.dismissed->end(), window) != search.dismissed->end()) return TRUE;
  search.found = window;
  return FALSE;
}

struct BoxReading {
  SeenBox* box;
  HWND okButton;
};

// With several visible buttons okButton is the last one enumerated, while buttons holds their
// number.
BOOL CALLBACK ReadBoxChild(HWND child, LPARAM lParam) {
  BoxReading& reading = *reinterpret_cast<BoxReading*>(lParam);
  if (!IsWindowVisible(child)) return TRUE;
  const std::string type = ClassOf(child);
  const LONG style = GetWindowLongA(child, GWL_STYLE);
  if (type == "Button") {
    ++reading.box->buttons;
    reading.okButton = child;
  } else if (type == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
    // The box keeps its icon control even when it shows no icon.
    if (SendMessageA(child, STM_GETICON, 0, 0)) reading.box->icon = true;
  } else if (type == "Static" && !TextOf(child).empty()) {
    reading.box->text = TextOf(child);
  }
  return TRUE;
}

}  // namespace

// The messages expected from a batch still under way. For {25, 50}: the range 0 to 100, then
// positions 0, 25 and 50.
std::vector<BarMessage> StartedBatchBar(const std::vector<int>& positions) {
  std::vector<BarMessage> bar = {{PBM_SETRANGE, 0, MAKELPARAM(0, 100)}, {PBM_SETPOS, 0, 0}};
  for (int position : positions) bar.push_back({PBM_SETPOS, static_cast<WPARAM>(position), 0});
  return bar;
}

// A batch that ran to its end also fills the bar and then empties it: {50} gives the range, then
// 0, 50, 100, 0.
std::vector<BarMessage> FullBatchBar(const std::vector<int>& positions) {
  std::vector<BarMessage> bar = StartedBatchBar(positions);
  bar.push_back({PBM_SETPOS, 100, 0});
  bar.push_back({PBM_SETPOS, 0, 0});
  return bar;
}

BatchHarness::BatchHarness() {
  RegisterMainClass();
  m_main = CreateWindowExA(0, kMainClass, "RomTrim", WS_OVERLAPPEDWINDOW, 10, 10, 400, 200, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (!m_main) {
    m_error = GetLastError();
    return;
  }
  m_progress = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 20, m_main, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  if (!ok()) {
    m_error = GetLastError();
    return;
  }
  // Recording starts here, before the program's globals are pointed at these windows. The log and
  // count are cleared last, so a test starts from nothing left by setup or by an earlier harness.
  g_barProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(m_progress, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingBarProc)));
  g_Progress.Attach(m_progress);
  g_hMainDlg = m_main;
  g_recorded.clear();
  g_endedMessages = 0;
}

BatchHarness::~BatchHarness() {
  // A batch left running would outlive the windows: end it first, dismissing what
  // a faulty runner might still show.
  {
    // Waiting for the batch blocks this thread, so the boxes need the watcher's thread to answer
    // them. The inner scope joins that thread before the windows are destroyed.
    BoxWatcher watcher(m_main);
    StopTrimBatchAndWait();
  }
  g_Progress.Detach();
  g_hMainDlg = nullptr;
  if (m_main) DestroyWindow(m_main);
  ClearJobs();
  SetOutputMode(OutputMode::NewFile);
}

namespace {

// Reads the first box of owner not yet dismissed, and dismisses it with OK.
bool DismissBox(HWND owner, std::vector<HWND>& dismissed, SeenBox& box) {
  BoxSearch search = {owner, &dismissed, nullptr};
  EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return false;
  box.caption = TextOf(search.found);
  box.thread = GetWindowThreadProcessId(search.found, nullptr);
  // Asked before the OK is posted, while the box still keeps its thread busy.
  box.threadSkinned = SkinIsThreadHooked(box.thread);
  BoxReading reading = {&box, nullptr};
  EnumChildWindows(search.found, ReadBoxChild, reinterpret_cast<LPARAM>(&reading));
  dismissed.push_back(search.found);
  // Posted, not sent, so the caller doesn't wait for the box to close. The parameters are those of
  // a real click on the button.
  PostMessageA(search.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(reading.okButton));
  return true;
}

}  // namespace

void BatchHarness::PumpOnce(BatchRun& run) {
  // Wakes for input or after 10 ms, so the loop doesn't spin, yet boxes are looked for even when
  // no message arrives.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  SeenBox box;
  // How many bar messages came before the box was found, counted since the last CollectBar. It
  // places the box within the bar's sequence.
  box.barMessages = g_recorded.size();
  if (DismissBox(m_main, m_dismissed, box)) run.boxes.push_back(box);
}

// A manual-reset event stays signalled once set. The thread is created in the body, when the
// members it reads through this are initialized.
BoxWatcher::BoxWatcher(HWND owner) : m_owner(owner), m_stop(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  m_thread = CreateThread(nullptr, 0, &BoxWatcher::Watch, this, 0, nullptr);
}

// The thread uses the event, the lock and the list, so it must have ended before any of them goes.
BoxWatcher::~BoxWatcher() {
  SetEvent(m_stop);
  if (m_thread) {
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  CloseHandle(m_stop);
}

std::vector<SeenBox> BoxWatcher::Boxes() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_boxes;
}

DWORD WINAPI BoxWatcher::Watch(LPVOID self) {
  BoxWatcher& watcher = *static_cast<BoxWatcher*>(self);
  std::vector<HWND> dismissed;
  // The wait is both the pause between searches and the check for the stop. The lock is taken just
  // to store a box, so Boxes is not held up by a search.
  while (WaitForSingleObject(watcher.m_stop, 10) == WAIT_TIMEOUT) {
    SeenBox box;
    if (!DismissBox(watcher.m_owner, dismissed, box)) continue;
    std::lock_guard<std::mutex> lock(watcher.m_lock);
    watcher.m_boxes.push_back(box);
  }
  return 0;
}

// Appends and then resets, so a run pumped in several stages gathers everything once and in order.
void BatchHarness::CollectBar(BatchRun& run) {
  run.bar.insert(run.bar.end(), g_recorded.begin(), g_recorded.end());
  g_recorded.clear();
  run.endedMessages += g_endedMessages;
  g_endedMessages = 0;
}

void BatchHarness::PumpUntilEnded(BatchRun& run, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (g_endedMessages == 0) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start > timeoutMs) {
      run.timedOut = true;
      break;
    }
    PumpOnce(run);
  }
  CollectBar(run);
}

// Returns in mid-batch, once count messages are logged or the batch has ended. The log isn't
// collected here, so a PumpUntilEnded afterwards still gets the whole sequence.
void BatchHarness::PumpUntilBarMessages(BatchRun& run, size_t count, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (g_recorded.size() < count && g_endedMessages == 0) {
    if (GetTickCount() - start > timeoutMs) {
      run.timedOut = true;
      return;
    }
    PumpOnce(run);
  }
}

BatchRun BatchHarness::Run() {
  BatchRun run;
  // A batch that doesn't start is told as timedOut too, with nothing recorded in the run.
  if (!StartTrimBatch(nullptr)) {
    run.timedOut = true;
    return run;
  }
  PumpUntilEnded(run);
  return run;
}

void AddJob(const std::string& input, const std::string& output, RomKind kind) {
  const uint32_t slot = JobTable.count;
  JobTable.inputPaths[slot] = input.c_str();
  JobTable.outputPaths[slot] = output.c_str();
  JobTable.kinds[slot] = kind;
  JobTable.count = slot + 1;
}
