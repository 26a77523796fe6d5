#pragma once
// Windows for the kit's tests: a dialog with the controls the kit draws or must leave
// alone, threads with message loops, and reading what is on screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

enum TestControl {
  kIdPush = 1001,
  kIdRadio1 = 1002,
  kIdRadio2 = 1003,
  kIdCheck = 1004,
  kIdGroup = 1005,
  kIdLabel = 1006,
  kIdEdit = 1007,
};

// What a test dialog's procedure has seen: (control id, notification) of each WM_COMMAND.
struct DialogLog {
  std::vector<std::pair<int, int>> commands;
  int Count(int id, int code) const;
};

// A visible modeless dialog on the calling thread; log may be null. The caller destroys it.
HWND CreateTestDialog(const wchar_t* caption, DialogLog* log);

// A thread with a message loop that runs work handed to it.
class UiThread {
 public:
  explicit UiThread(bool initSkin);
  ~UiThread();
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  // Runs work on the thread and waits for it.
  void Run(const std::function<void()>& work);
  DWORD Id() const { return m_id; }
  // Ends the loop and waits for the thread.
  void Stop();

 private:
  void Loop(bool initSkin, HANDLE ready);
  std::thread m_thread;
  DWORD m_id = 0;
};

// Pumps the calling thread's messages until done() holds or the time is up.
bool WaitUntil(const std::function<bool()>& done, DWORD milliseconds = 5000);

// A pixel of a window's client area as it is on screen, after the window has painted.
COLORREF ClientPixel(HWND window, int x, int y);
// A point in dialog units, in pixels of the dialog's client area.
POINT DialogPoint(HWND dialog, int x, int y);
bool Near(COLORREF a, COLORREF b, int tolerance = 14);

// Waits (pumping messages) until the pixel is near the colour; the failure tells the last one seen.
::testing::AssertionResult Shows(HWND window, POINT at, COLORREF expected, DWORD milliseconds = 5000);
