#pragma once
// Drives the program's own batch runner as the main dialog does: a real top-level
// window (left hidden) as the batch's owner, a real progress bar as its bar whose every
// range and position is recorded, and a BoxWatcher that reads and dismisses the
// worker's message boxes while this thread runs the window's messages.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <ostream>
#include <string>
#include <vector>

#include "batch/JobTable.h"
#include "support/BoxWatcher.h"
#include "support/PerfClock.h"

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

struct BatchRun {
  bool started = false;   // by Run; false when StartTrimBatch refused
  bool timedOut = false;  // the wait for the end (or for bar messages) gave up
  int endedMessages = 0;  // WM_TRIM_BATCH_ENDED received by the main window
  std::vector<BarMessage> bar;
  std::vector<SeenBox> boxes;
  double secondsToFirstBox = 0;  // by Run: StartTrimBatch to the first box seen
  double secondsToEnd = 0;       // by Run: StartTrimBatch to the end message

  bool Ended() const { return endedMessages > 0 && !timedOut; }
  // Every PBM_SETPOS the bar received, in order.
  std::vector<int> Positions() const;
  // The one closing box's caption and text, or "" when there was not exactly one.
  std::string Caption() const { return boxes.size() == 1 ? boxes[0].caption : ""; }
  std::string Text() const { return boxes.size() == 1 ? boxes[0].text : ""; }
};

// The bar messages of a batch that ran to its end with the given positions.
std::vector<BarMessage> FullBatchBar(const std::vector<int>& positions);
// The bar messages up to the given positions, for a batch cut short.
std::vector<BarMessage> StartedBatchBar(const std::vector<int>& positions);

// One at a time: one batch runs at once, and its end message reaches one window.
class BatchDriver {
 public:
  BatchDriver();
  ~BatchDriver();  // stops a batch still running, dismissing what it shows
  BatchDriver(const BatchDriver&) = delete;
  BatchDriver& operator=(const BatchDriver&) = delete;

  bool ok() const { return m_main && m_progress; }
  DWORD error() const { return m_error; }  // why the windows could not be made
  HWND main() const { return m_main; }

  // Starts a batch on the job table as it stands, on this driver's windows, as the
  // dialog's "Trim Rom" does; its messages are the caller's to run.
  bool Start() const;

  // Starts a batch on the job table as it stands and runs this thread's messages until
  // it has ended (or timeoutMs has passed), the boxes watched every pollMs.
  BatchRun Run(DWORD timeoutMs = 300000, DWORD pollMs = 1);
  // For a batch started by the caller: runs the messages, dismissing boxes, until
  // WM_TRIM_BATCH_ENDED or the time-out, then moves the bar record into run.
  void PumpUntilEnded(BatchRun& run, DWORD timeoutMs = 60000);
  // Runs the messages until the bar has received `count` messages (or the batch ended);
  // the record stays for a later PumpUntilEnded.
  void PumpUntilBarMessages(BatchRun& run, size_t count, DWORD timeoutMs = 60000);

 private:
  void CollectBar(BatchRun& run);

  HWND m_main = nullptr;      // owned
  HWND m_progress = nullptr;  // a child of m_main
  DWORD m_error = 0;
};

// Puts a job in the table directly, as a test must for an input that is missing.
void AddJob(const std::string& input, const std::string& output, RomKind kind);
