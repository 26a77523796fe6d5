#pragma once
// Reads and dismisses the message boxes that a batch worker shows over its owner
// window, from a thread of its own and for as long as it lives, as a user would: the
// test thread stays free to run the owner's messages or to block in a call.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// One message box of the worker, as the user saw it.
struct SeenBox {
  std::string caption;
  std::string text;
  int buttons = 0;         // visible buttons
  bool icon = false;       // a visible icon
  size_t barMessages = 0;  // how many bar messages had come before it, where counted
  DWORD thread = 0;        // the thread that showed it
  bool threadSkinned = false;
  LONGLONG foundAt = 0;  // PerformanceNow when it was first seen
};

class BoxWatcher {
 public:
  // Watches for boxes owned by owner every pollMs milliseconds. barMessages, when
  // given, counts the bar messages so far; each box notes it when first seen.
  explicit BoxWatcher(HWND owner, DWORD pollMs = 1, const std::atomic<size_t>* barMessages = nullptr);
  ~BoxWatcher();
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  std::vector<SeenBox> Boxes() const;

 private:
  static DWORD WINAPI Entry(LPVOID self);
  void Watch();
  HWND FindBox() const;
  void Note(HWND box);

  HWND m_owner;
  DWORD m_pollMs;
  const std::atomic<size_t>* m_barMessages;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_lock;
  std::vector<SeenBox> m_boxes;
  HANDLE m_thread = nullptr;  // owned
};
