#pragma once
// Drives the real RomTrim.exe from a test: starts it, finds its windows among all
// the prefix's windows by process id, and reads and pokes its controls by
// messages only (no keyboard or mouse), so tests may run side by side on one display.
#include <windows.h>

#include <string>
#include <vector>

constexpr DWORD UI_WAIT_MS = 20000;
extern const char* const MAIN_CAPTION;

// The program's path as Wine sees it.
std::string ProgramPath();

class RunningProgram {
 public:
  RunningProgram();
  ~RunningProgram();  // a program still running at the end of a test is ended
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool Started() const { return m_process.hProcess != nullptr; }
  DWORD Id() const { return m_process.dwProcessId; }
  HANDLE Handle() const { return m_process.hProcess; }
  // True when the process ended within timeout.
  bool WaitForExit(DWORD timeout = UI_WAIT_MS) const;

  // The main dialog, once it is shown; null after UI_WAIT_MS.
  HWND MainDialog() const;

 private:
  PROCESS_INFORMATION m_process = {};
};

// A visible top-level dialog of process pid whose caption is caption (UTF-8) and, unless
// owner is null, whose owner is owner; polls until timeout.
HWND WaitForDialog(DWORD pid, const std::string& caption, HWND owner, DWORD timeout = UI_WAIT_MS);
// Waits until window is gone (destroyed or hidden).
bool WaitUntilGone(HWND window, DWORD timeout = UI_WAIT_MS);
std::string WindowText(HWND window);
// The text of a message box (its static text control).
std::string MessageBoxText(HWND box);

// Posts a click of button id to dialog, as a real click would arrive; returns at once.
void PostClick(HWND dialog, int id);
// BM_CLICK on a radio or check box, so that it also takes its new state.
void ClickRadio(HWND dialog, int id);

// The open-file chooser: typed names and the Open button.
bool ChooserOpen(HWND chooser, const std::string& typed);

// All rows' texts of a list view of another process.
std::vector<std::string> ListViewRows(DWORD pid, HWND list);
int ProgressPos(HWND dialog);

// Polls predicate every 20 ms until it holds or timeout passes.
template <typename Predicate>
bool WaitFor(Predicate predicate, DWORD timeout = UI_WAIT_MS) {
  const DWORD start = GetTickCount();
  while (!predicate()) {
    if (GetTickCount() - start > timeout) return false;
    Sleep(20);
  }
  return true;
}
