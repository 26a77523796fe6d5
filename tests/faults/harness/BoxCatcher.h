#pragma once
// Watches for the message boxes that a batch worker shows over the main window, reads
// each one's caption and text, and dismisses it with its OK button, as a user would.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

struct ShownBox {
  std::string caption;
  std::string text;
  LONGLONG foundAt = 0;  // QueryPerformanceCounter when it was first seen
};

class BoxCatcher {
 public:
  // Watches for boxes owned by owner, polling every pollMs milliseconds.
  explicit BoxCatcher(HWND owner, DWORD pollMs = 1);
  ~BoxCatcher();
  BoxCatcher(const BoxCatcher&) = delete;
  BoxCatcher& operator=(const BoxCatcher&) = delete;

  bool ok() const { return m_thread != nullptr; }
  std::vector<ShownBox> Boxes() const;

 private:
  static DWORD WINAPI Entry(LPVOID self);
  void Watch();
  HWND FindBox() const;
  void Dismiss(HWND box);

  HWND m_owner;
  DWORD m_pollMs;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_lock;
  std::vector<ShownBox> m_boxes;
  HANDLE m_thread = nullptr;  // owned
};

// The text of a message box: its static text control (id 0xFFFF), or failing that the
// texts of all its static controls.
std::string MessageBoxText(HWND box);
