/*
 * Gives the tests real windows to work on: a dialog made from a template in memory, a second
 * thread with its own message loop, and helpers that read pixels back. Commands of the dialog are
 * collected in the caller's DialogLog. UiThread::Run posts work to its thread and waits for it,
 * while Shows polls a pixel through WaitUntil, which handles the calling thread's messages so that
 * its windows can paint between readings.
 */
#include "SkinTestWindows.h"

#include <cstdlib>
#include <string>

#include "skin/SkinKit.h"

namespace {

const UINT kRunWork = WM_APP + 1;

// A DLGTEMPLATE built in memory: header, then items, each DWORD aligned.
class TemplateBuilder {
 public:
  // The words must follow the order of the DLGTEMPLATE layout, and count must equal the number of
  // Item calls that follow.
  void Header(const wchar_t* caption, WORD count, short cx, short cy) {
    Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME);
    Dword(0);
    m_words.push_back(count);
    Rect(30, 30, cx, cy);
    m_words.push_back(0);  // no menu
    m_words.push_back(0);  // the standard dialog class
    Text(caption);
    m_words.push_back(8);
    Text(L"MS Shell Dlg");
  }
  void Item(WORD classAtom, const wchar_t* text, DWORD style, short x, short y, short cx, short cy, WORD id) {
    // The vector holds 16-bit words, so an odd count means the next item would start off a DWORD
    // boundary; one zero word corrects that.
    if (m_words.size() % 2) m_words.push_back(0);
    Dword(WS_CHILD | WS_VISIBLE | style);
    Dword(0);
    Rect(x, y, cx, cy);
    m_words.push_back(id);
    // 0xFFFF says that the next word is a class atom and not the start of a class name.
    m_words.push_back(0xFFFF);
    m_words.push_back(classAtom);
    Text(text);
    m_words.push_back(0);  // no creation data
  }
  // The pointer goes stale when another Item makes the vector grow, so call this last.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

 private:
  void Dword(DWORD v) {
    m_words.push_back(WORD(v));
    m_words.push_back(WORD(v >> 16));
  }
  void Rect(short x, short y, short cx, short cy) {
    for (short v : {x, y, cx, cy}) m_words.push_back(WORD(v));
  }
  void Text(const wchar_t* s) {
    for (; *s; ++s) m_words.push_back(WORD(*s));
    m_words.push_back(0);
  }
  std::vector<WORD> m_words;
};

const WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82;

INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The log pointer arrives with WM_INITDIALOG and is kept in the dialog. It may be null;
    // otherwise the log must outlive the dialog.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    DialogLog* log = reinterpret_cast<DialogLog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (log) log->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int DialogLog::Count(int id, int code) const {
  int n = 0;
  for (const auto& c : commands) n += c.first == id && c.second == code;
  return n;
}

// 240 x 130 dialog units; the strip right of x = 200 holds no control, for reading
// the background.
HWND CreateTestDialog(const wchar_t* caption, DialogLog* log) {
  TemplateBuilder t;
  t.Header(caption, 8, 240, 130);
  // WS_GROUP here and on the check box encloses the two radio buttons, so that choosing one clears
  // the other.
  t.Item(kButton, L"One", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 10, 80, 10, kIdRadio1);
  t.Item(kButton, L"Two", BS_AUTORADIOBUTTON, 10, 22, 80, 10, kIdRadio2);
  t.Item(kButton, L"Check", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 10, 36, 80, 10, kIdCheck);
  t.Item(kButton, L"Group", BS_GROUPBOX, 100, 10, 90, 40, kIdGroup);
  t.Item(kStatic, L"Label", SS_LEFT, 10, 54, 80, 8, kIdLabel);
  t.Item(kEdit, L"edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 100, 60, 90, 12, kIdEdit);
  t.Item(kButton, L"Press", BS_PUSHBUTTON | WS_TABSTOP, 10, 100, 60, 16, kIdPush);
  t.Item(kButton, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 100, 60, 16, IDOK);
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), t.Get(), nullptr, TestDialogProc,
                                           reinterpret_cast<LPARAM>(log));
  if (dialog) UpdateWindow(dialog);
  return dialog;
}

UiThread::UiThread(bool initSkin) {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_thread = std::thread(&UiThread::Loop, this, initSkin, ready);
  // Once this wait ends, the thread has its message queue, m_id is set and the skin call, if asked
  // for, is done, so Run can post at once.
  WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
}

UiThread::~UiThread() { Stop(); }

void UiThread::Stop() {
  if (!m_thread.joinable()) return;
  // WM_QUIT makes GetMessageW return 0, which ends the loop. The joinable check lets Stop be
  // called again.
  PostThreadMessageW(m_id, WM_QUIT, 0, 0);
  m_thread.join();
}

void UiThread::Loop(bool initSkin, HANDLE ready) {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue before anyone posts
  m_id = GetCurrentThreadId();
  if (initSkin) SkinInitThread(GetModuleHandleW(nullptr));
  SetEvent(ready);
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // A message posted to a thread has no window, and DispatchMessageW would not deliver it, so
    // the work is run here.
    if (!msg.hwnd && msg.message == kRunWork) {
      auto* work = reinterpret_cast<std::pair<const std::function<void()>*, HANDLE>*>(msg.lParam);
      (*work->first)();
      SetEvent(work->second);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void UiThread::Run(const std::function<void()>& work) {
  // The item lives on this stack and is passed by address, which holds only because Run waits for
  // the event. The caller handles no messages meanwhile, so the work must not need an answer from
  // the caller's thread.
  std::pair<const std::function<void()>*, HANDLE> item(&work, CreateEventW(nullptr, TRUE, FALSE, nullptr));
  PostThreadMessageW(m_id, kRunWork, 0, reinterpret_cast<LPARAM>(&item));
  WaitForSingleObject(item.second, INFINITE);
  CloseHandle(item.second);
}

bool WaitUntil(const std::function<bool()>& done, DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The condition is tested before the time, so it is tried at least once.
    if (GetTickCount() - start > milliseconds) return false;
    Sleep(10);
  }
}

COLORREF ClientPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

POINT DialogPoint(HWND dialog, int x, int y) {
  RECT r = {x, y, x, y};
  MapDialogRect(dialog, &r);
  return {r.left, r.top};
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

::testing::AssertionResult Shows(HWND window, POINT at, COLORREF expected, DWORD milliseconds) {
  COLORREF seen = CLR_INVALID;
  // seen keeps the last reading, so that a failure can report the colour found.
  if (WaitUntil([&] { return Near(seen = ClientPixel(window, at.x, at.y), expected); }, milliseconds))
    return ::testing::AssertionSuccess();
  char text[96];
  wsprintfA(text, "pixel (%d, %d) is %06lX, not near %06lX (0x00BBGGRR)", int(at.x), int(at.y),
            static_cast<unsigned long>(seen), static_cast<unsigned long>(expected));
  return ::testing::AssertionFailure() << text;
}
