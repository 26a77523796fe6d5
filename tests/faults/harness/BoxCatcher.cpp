/*
 * Polls for message boxes on a thread of its own, which starts in the constructor and is joined in
 * the destructor. A pass of Watch looks for a box, records it if it is new and posts a click on
 * OK. The record is shared with the caller's thread under m_lock, and m_stop ends the loop.
 */
#include "harness/BoxCatcher.h"

namespace {

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, &text[0], length + 1)));
  return text;
}

bool IsClass(HWND window, const char* name) {
  char buffer[64] = {};
  GetClassNameA(window, buffer, sizeof buffer);
  return lstrcmpiA(buffer, name) == 0;
}

// Labels without text add nothing: "A", "" and "B" give "A\nB".
BOOL CALLBACK AppendStaticText(HWND child, LPARAM out) {
  if (IsClass(child, "Static")) {
    std::string& text = *reinterpret_cast<std::string*>(out);
    const std::string part = WindowText(child);
    if (!part.empty()) text += (text.empty() ? "" : "\n") + part;
  }
  return TRUE;
}

LONGLONG Now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

}  // namespace

std::string MessageBoxText(HWND box) {
  const HWND label = GetDlgItem(box, 0xFFFF);
  if (label) return WindowText(label);
  std::string text;
  EnumChildWindows(box, AppendStaticText, reinterpret_cast<LPARAM>(&text));
  return text;
}

BoxCatcher::BoxCatcher(HWND owner, DWORD pollMs) : m_owner(owner), m_pollMs(pollMs) {
  m_thread = CreateThread(nullptr, 0, Entry, this, 0, nullptr);
}

BoxCatcher::~BoxCatcher() {
  m_stop = true;
  if (m_thread) {
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
}

std::vector<ShownBox> BoxCatcher::Boxes() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_boxes;
}

DWORD WINAPI BoxCatcher::Entry(LPVOID self) {
  static_cast<BoxCatcher*>(self)->Watch();
  return 0;
}

HWND BoxCatcher::FindBox() const {
  HWND window = nullptr;
  // Each search goes on after the window found last, so dialogs of other processes or owners are
  // passed over.
  while ((window = FindWindowExA(nullptr, window, "#32770", nullptr)) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && GetWindow(window, GW_OWNER) == m_owner && IsWindowVisible(window))
      return window;
  }
  return nullptr;
}

void BoxCatcher::Dismiss(HWND box) {
  // The box runs its own modal loop on the worker thread: a click message ends it.
  const HWND button = GetDlgItem(box, IDOK);
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// A box is recorded once but clicked again on each pass while it stays visible, in case an earlier
// click did not take.
void BoxCatcher::Watch() {
  HWND last = nullptr;
  while (!m_stop) {
    const HWND box = FindBox();
    if (box && box != last) {
      ShownBox shown;
      shown.foundAt = Now();
      shown.caption = WindowText(box);
      shown.text = MessageBoxText(box);
      {
        std::lock_guard<std::mutex> hold(m_lock);
        m_boxes.push_back(shown);
      }
      last = box;
    }
    if (box) Dismiss(box);
    // Windows may give a later box the same handle, which would then pass for the one already
    // recorded.
    if (last && !IsWindow(last)) last = nullptr;
    Sleep(m_pollMs);
  }
}
