#include "support/BoxWatcher.h"

#include "skin/SkinKit.h"
#include "support/PerfClock.h"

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

bool IsIconControl(HWND window) {
  return IsClass(window, "Static") && (GetWindowLongA(window, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

// Counts the visible buttons and icon, and gathers the static texts, of one box.
BOOL CALLBACK ReadChild(HWND child, LPARAM out) {
  SeenBox& box = *reinterpret_cast<SeenBox*>(out);
  if (!IsWindowVisible(child)) return TRUE;
  if (IsClass(child, "Button")) {
    ++box.buttons;
  } else if (IsIconControl(child)) {
    // The box keeps its icon control even when it shows no icon.
    if (SendMessageA(child, STM_GETICON, 0, 0)) box.icon = true;
  } else if (IsClass(child, "Static")) {
    const std::string part = WindowText(child);
    if (!part.empty()) box.text += (box.text.empty() ? "" : "\n") + part;
  }
  return TRUE;
}

SeenBox ReadBox(HWND window) {
  SeenBox box;
  box.caption = WindowText(window);
  box.thread = GetWindowThreadProcessId(window, nullptr);
  box.threadSkinned = SkinIsThreadHooked(box.thread);
  EnumChildWindows(window, ReadChild, reinterpret_cast<LPARAM>(&box));
  // The box's own text control, where it has one, over whatever else is static.
  const HWND label = GetDlgItem(window, 0xFFFF);
  if (label) box.text = WindowText(label);
  return box;
}

void Dismiss(HWND box) {
  // The box runs its own modal loop on the worker thread: a click message ends it.
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

}  // namespace

BoxWatcher::BoxWatcher(HWND owner, DWORD pollMs, const std::atomic<size_t>* barMessages)
    : m_owner(owner), m_pollMs(pollMs), m_barMessages(barMessages) {
  m_thread = CreateThread(nullptr, 0, Entry, this, 0, nullptr);
}

BoxWatcher::~BoxWatcher() {
  m_stop = true;
  if (m_thread) {
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
}

std::vector<SeenBox> BoxWatcher::Boxes() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_boxes;
}

DWORD WINAPI BoxWatcher::Entry(LPVOID self) {
  static_cast<BoxWatcher*>(self)->Watch();
  return 0;
}

HWND BoxWatcher::FindBox() const {
  HWND window = nullptr;
  while ((window = FindWindowExA(nullptr, window, "#32770", nullptr)) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && GetWindow(window, GW_OWNER) == m_owner && IsWindowVisible(window))
      return window;
  }
  return nullptr;
}

void BoxWatcher::Note(HWND window) {
  const LONGLONG foundAt = PerformanceNow();
  // Counted before the box is read: the worker sends nothing more while it is up.
  const size_t barMessages = m_barMessages ? m_barMessages->load() : 0;
  SeenBox box = ReadBox(window);
  box.foundAt = foundAt;
  box.barMessages = barMessages;
  std::lock_guard<std::mutex> hold(m_lock);
  m_boxes.push_back(box);
}

void BoxWatcher::Watch() {
  HWND last = nullptr;
  while (!m_stop) {
    const HWND box = FindBox();
    if (box && box != last) {
      Note(box);
      last = box;
    }
    // Clicked again on every poll while the box stays up: a lost click holds no batch.
    if (box) Dismiss(box);
    if (last && !IsWindow(last)) last = nullptr;
    Sleep(m_pollMs);
  }
}
