#pragma once
// Runs the program's own batch as the main dialog does: a real top-level window stands
// in for the dialog (g_hMainDlg), a real progress bar is bound to g_Progress, and a
// BoxCatcher reads and dismisses the worker's message boxes.
#include <windows.h>

#include <string>
#include <vector>

#include "afx/AfxWnd.h"
#include "harness/BoxCatcher.h"

struct BatchRun {
  bool started = false;
  bool ended = false;  // WM_TRIM_BATCH_ENDED arrived before the time-out
  std::vector<ShownBox> boxes;
  std::vector<int> positions;  // every PBM_SETPOS the bar received, in order
  double secondsToFirstBox = 0;
  double secondsToEnd = 0;  // StartTrimBatch to the end message

  // The one closing box's caption and text, or "" when there was not exactly one.
  std::string Caption() const { return boxes.size() == 1 ? boxes[0].caption : ""; }
  std::string Text() const { return boxes.size() == 1 ? boxes[0].text : ""; }
};

class BatchHost {
 public:
  BatchHost();
  ~BatchHost();
  BatchHost(const BatchHost&) = delete;
  BatchHost& operator=(const BatchHost&) = delete;

  bool ok() const { return m_dialog && m_progress; }
  // Starts a batch on the job table as it stands and runs this thread's messages
  // until the batch has ended (or timeoutMs has passed).
  BatchRun Run(DWORD timeoutMs = 300000, DWORD pollMs = 1);

 private:
  static LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool PumpUntilEnded(DWORD timeoutMs);

  HWND m_dialog = nullptr;    // owned
  HWND m_progress = nullptr;  // a child of m_dialog
  CWnd m_view;                // the dialog as StartTrimBatch takes it
};

double SecondsBetween(LONGLONG from, LONGLONG to);
LONGLONG PerformanceNow();
