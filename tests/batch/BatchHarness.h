#pragma once
// Drives the batch runner as the main dialog would: a real top-level window as
// g_hMainDlg, a real progress bar as g_Progress whose every range and position is
// recorded, and a pump on this thread that reads and dismisses the worker's boxes.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "batch/JobTable.h"

struct BarMessage {
  UINT message;  // PBM_SETRANGE or PBM_SETPOS
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const BarMessage& o) const {
    return message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};

// So that a failing comparison reads "SETPOS 40", not bytes.
inline void PrintTo(const BarMessage& m, std::ostream* out) {
  if (m.message == PBM_SETPOS)
    *out << "SETPOS " << m.wParam;
  else
    *out << "SETRANGE " << LOWORD(m.lParam) << ".." << HIWORD(m.lParam);
}

// One message box of the worker, as the user saw it.
struct SeenBox {
  std::string caption;
  std::string text;
  int buttons = 0;         // visible buttons
  bool icon = false;       // a visible icon
  size_t barMessages = 0;  // how many bar messages had come before it (pumped runs)
  DWORD thread = 0;        // the thread that showed it
  bool threadSkinned = false;
};

struct BatchRun {
  std::vector<BarMessage> bar;
  std::vector<SeenBox> boxes;
  int endedMessages = 0;  // WM_TRIM_BATCH_ENDED received by the main window
  bool timedOut = false;
};

// The bar messages of a batch that ran to its end with the given positions.
std::vector<BarMessage> FullBatchBar(const std::vector<int>& positions);
// The bar messages up to the given positions, for a batch cut short.
std::vector<BarMessage> StartedBatchBar(const std::vector<int>& positions);

class BatchHarness {
 public:
  BatchHarness();
  ~BatchHarness();
  BatchHarness(const BatchHarness&) = delete;
  BatchHarness& operator=(const BatchHarness&) = delete;

  bool ok() const { return m_main && m_progress; }
  DWORD error() const { return m_error; }  // why the windows could not be made
  HWND main() const { return m_main; }

  // Starts a batch on the current table and pumps until it has ended.
  BatchRun Run();
  // Pumps, dismissing boxes, until WM_TRIM_BATCH_ENDED or the timeout.
  void PumpUntilEnded(BatchRun& run, DWORD timeoutMs = 60000);
  // Pumps until the bar has received `count` messages (or the batch ended).
  void PumpUntilBarMessages(BatchRun& run, size_t count, DWORD timeoutMs = 60000);
  // Runs what is queued for this thread once; dismisses a box that is up.
  void PumpOnce(BatchRun& run);
  // Moves this run's bar record out of the recorder.
  void CollectBar(BatchRun& run);

 private:
  HWND m_main = nullptr;
  HWND m_progress = nullptr;
  std::vector<HWND> m_dismissed;
  DWORD m_error = 0;
};

// Reads and dismisses the worker's boxes from a thread of its own, for as long as it
// lives: for the calls that block the test thread (StopTrimBatchAndWait).
class BoxWatcher {
 public:
  explicit BoxWatcher(HWND owner);
  ~BoxWatcher();
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;
  std::vector<SeenBox> Boxes();

 private:
  static DWORD WINAPI Watch(LPVOID self);
  HWND m_owner;
  HANDLE m_stop;
  HANDLE m_thread = nullptr;
  std::mutex m_lock;
  std::vector<SeenBox> m_boxes;
};

// Puts a job in the table directly, as a test must for an input that is missing.
void AddJob(const std::string& input, const std::string& output, RomKind kind);
