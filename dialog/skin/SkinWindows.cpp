#include "skin/SkinWindows.h"

#include <map>
#include <memory>
#include <vector>

#include "skin/SkinPaint.h"
#include "skin/SkinState.h"

namespace {

enum class Kind { Dialog, Button };

// One subclassed window. The cache is touched only on the window's own thread.
struct SkinnedWindow {
  Kind kind;
  WNDPROC original;
  HBITMAP background = nullptr;  // owned: the client background, for erasing
  HBRUSH brush = nullptr;        // owned: a pattern brush of it, for the controls
  SIZE size = {0, 0};
  unsigned version = 0;

  ~SkinnedWindow() { DropCache(); }
  void DropCache() {
    if (brush) DeleteObject(brush);
    if (background) DeleteObject(background);
    brush = nullptr;
    background = nullptr;
  }
};

// Guarded by SkinLock; never destroyed, since windows may outlive static destruction.
std::map<HWND, std::unique_ptr<SkinnedWindow>>& Windows() {
  static auto* windows = new std::map<HWND, std::unique_ptr<SkinnedWindow>>;
  return *windows;
}

// Valid until the window's WM_NCDESTROY, which runs on the caller's own thread.
SkinnedWindow* Find(HWND window) {
  SkinLock lock;
  auto it = Windows().find(window);
  return it == Windows().end() ? nullptr : it->second.get();
}

bool ClassIs(HWND window, const wchar_t* name) {
  wchar_t cls[16] = L"";
  GetClassNameW(window, cls, 16);
  return lstrcmpiW(cls, name) == 0;
}

// May ask about another thread's window, so it reads the entry under the lock.
bool IsSkinnedDialog(HWND window) {
  SkinLock lock;
  auto it = Windows().find(window);
  return it != Windows().end() && it->second->kind == Kind::Dialog;
}

bool IsPushButton(HWND button) {
  LONG style = GetWindowLongW(button, GWL_STYLE);
  LONG type = style & BS_TYPEMASK;
  return (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) && !(style & (BS_BITMAP | BS_ICON));
}

// Statics, check boxes, radio buttons and group boxes sit on the dialog's background;
// edit, list and other controls keep their own colours.
bool SitsOnBackground(HWND control) {
  return ClassIs(control, L"Static") || (ClassIs(control, L"Button") && !IsPushButton(control));
}

// The skinned dialog whose background shows through: the topmost skinned dialog that
// holds this one as a child, on the same thread (a chooser's inner dialog).
HWND BackgroundRoot(HWND dialog) {
  HWND root = dialog;
  DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
  for (HWND w = dialog; GetWindowLongW(w, GWL_STYLE) & WS_CHILD;) {
    w = GetParent(w);
    if (!w) break;
    if (IsSkinnedDialog(w) && GetWindowThreadProcessId(w, nullptr) == thread) root = w;
  }
  return root;
}

POINT OriginIn(HWND window, HWND root) {
  POINT origin = {0, 0};
  if (window && window != root) MapWindowPoints(window, root, &origin, 1);
  return origin;
}

bool BuildCache(SkinnedWindow& w, int width, int height, const DialogLook& look) {
  w.DropCache();
  HDC screen = GetDC(nullptr);
  w.background = CreateCompatibleBitmap(screen, width, height);
  HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (!w.background || !memory) {
    if (memory) DeleteDC(memory);
    w.DropCache();
    return false;
  }
  HGDIOBJ old = SelectObject(memory, w.background);
  PaintDialogBackground(memory, width, height, look);
  SelectObject(memory, old);
  DeleteDC(memory);
  w.brush = CreatePatternBrush(w.background);
  return w.brush != nullptr;
}

// The root's cached background, rebuilt when its size or the look has changed.
SkinnedWindow* Background(HWND root, const DialogLook& look, unsigned version) {
  SkinnedWindow* w = Find(root);
  if (!w) return nullptr;
  RECT client;
  GetClientRect(root, &client);
  int width = client.right > 0 ? client.right : 1;
  int height = client.bottom > 0 ? client.bottom : 1;
  bool fresh = w->background && w->version == version && w->size.cx == width && w->size.cy == height;
  if (!fresh) {
    if (!BuildCache(*w, width, height, look)) return nullptr;
    w->size = {width, height};
    w->version = version;
  }
  return w;
}

// Paints in the DC's logical coordinates, taken as the dialog's own client coordinates:
// a transparent toolbar that asks its parent to erase shifts the origin to match.
bool EraseDialog(HWND dialog, HDC dc, const DialogLook& look, unsigned version) {
  HWND root = BackgroundRoot(dialog);
  SkinnedWindow* w = Background(root, look, version);
  if (!w) return false;
  POINT at = OriginIn(dialog, root);
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return false;
  HGDIOBJ old = SelectObject(memory, w->background);
  BitBlt(dc, -at.x, -at.y, w->size.cx, w->size.cy, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  return true;
}

HBRUSH ControlBrush(HWND dialog, HDC dc, HWND control, const DialogLook& look, unsigned version) {
  HWND root = BackgroundRoot(dialog);
  SkinnedWindow* w = Background(root, look, version);
  if (!w) return nullptr;
  POINT at = OriginIn(control, root);
  SetBrushOrgEx(dc, -at.x, -at.y, nullptr);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, look.text);
  return w->brush;
}

// The dialog messages the kit answers itself; false passes one on to the dialog.
bool DialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  unsigned version = 0;
  std::shared_ptr<const DialogLook> look = SkinCurrentLook(&version);
  if (!look) return false;
  HDC dc = reinterpret_cast<HDC>(wParam);
  HBRUSH brush = nullptr;
  switch (message) {
    case WM_ERASEBKGND:
      result = 1;
      return EraseDialog(dialog, dc, *look, version);
    case WM_CTLCOLORDLG:
      brush = ControlBrush(dialog, dc, dialog, *look, version);
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (SitsOnBackground(reinterpret_cast<HWND>(lParam)))
        brush = ControlBrush(dialog, dc, reinterpret_cast<HWND>(lParam), *look, version);
      break;
    default:
      break;
  }
  result = reinterpret_cast<LRESULT>(brush);
  return brush != nullptr;
}

bool ButtonMessage(HWND button, UINT message, WPARAM wParam, LRESULT& result) {
  std::shared_ptr<const DialogLook> look = SkinCurrentLook();
  if (!look || !look->skinButtons || !IsPushButton(button)) return false;
  result = 0;
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(button, &paint);
    if (dc) PaintPushButton(dc, button, look->button);
    EndPaint(button, &paint);
    return true;
  }
  if (message == WM_PRINTCLIENT) {
    PaintPushButton(reinterpret_cast<HDC>(wParam), button, look->button);
    return true;
  }
  if (message == WM_ERASEBKGND) {
    result = 1;
    return true;
  }
  return false;
}

// Messages after which the system's button code has drawn itself straight to the
// screen (state, focus, text): the kit draws its own look over it at once.
bool RepaintsButton(HWND button, UINT message) {
  switch (message) {
    case BM_SETSTATE:
    case BM_SETSTYLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CAPTURECHANGED:
    case WM_UPDATEUISTATE:
    case WM_SETFONT:
      return true;
    case WM_MOUSEMOVE:
      return GetCapture() == button;
    default:
      return false;
  }
}

void RepaintButtonNow(HWND button) {
  if (!IsWindow(button) || !IsWindowVisible(button)) return;
  std::shared_ptr<const DialogLook> look = SkinCurrentLook();
  if (!look || !look->skinButtons || !IsPushButton(button)) return;
  HDC dc = GetDC(button);
  if (!dc) return;
  PaintPushButton(dc, button, look->button);
  ReleaseDC(button, dc);
}

void Detach(HWND window, WNDPROC ours) {
  SkinLock lock;
  auto it = Windows().find(window);
  if (it == Windows().end()) return;
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == ours)
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second->original));
  Windows().erase(it);
}

WNDPROC OriginalProc(HWND window) {
  SkinnedWindow* w = Find(window);
  return w ? w->original : nullptr;
}

// Messages after which the system has drawn the caption, its close button included.
bool DrawsCaption(UINT message) {
  return message == WM_NCPAINT || message == WM_NCACTIVATE || message == WM_SETTEXT || message == WM_NCLBUTTONDOWN;
}

// Where the system lacks the font of the caption's glyphs, the close button would show a
// letter: the kit draws its cross over it.
void RepaintCloseGlyph(HWND dialog) {
  if (SystemHasCaptionGlyphs() || !IsWindow(dialog) || !IsWindowVisible(dialog) || !SkinCurrentLook()) return;
  RECT button = CaptionCloseButton(dialog);
  if (IsRectEmpty(&button)) return;
  HDC dc = GetWindowDC(dialog);
  if (!dc) return;
  PaintCloseGlyph(dc, button);
  ReleaseDC(dialog, dc);
}

LRESULT CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC original = OriginalProc(dialog);
  if (!original) return DefDlgProcW(dialog, message, wParam, lParam);
  LRESULT result = 0;
  try {
    if (DialogMessage(dialog, message, wParam, lParam, result)) return result;
  } catch (...) {
    // Drawing failed (out of memory): the dialog draws itself as the system would.
  }
  result = CallWindowProcW(original, dialog, message, wParam, lParam);
  if (message == WM_SIZE) InvalidateRect(dialog, nullptr, TRUE);  // the gradient spans the height
  if (DrawsCaption(message)) RepaintCloseGlyph(dialog);
  if (message == WM_NCDESTROY) Detach(dialog, DialogProc);
  return result;
}

LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC original = OriginalProc(button);
  if (!original) return DefWindowProcW(button, message, wParam, lParam);
  LRESULT result = 0;
  try {
    if (ButtonMessage(button, message, wParam, result)) return result;
  } catch (...) {
  }
  result = CallWindowProcW(original, button, message, wParam, lParam);
  try {
    if (RepaintsButton(button, message)) RepaintButtonNow(button);
  } catch (...) {
  }
  if (message == WM_NCDESTROY) Detach(button, ButtonProc);
  return result;
}

void Subclass(HWND window, Kind kind, WNDPROC proc) {
  SkinLock lock;
  // Already ours (a second hook on the thread): subclassing again would call itself.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == proc) return;
  auto entry = std::make_unique<SkinnedWindow>();
  entry->kind = kind;
  // A handle value seen before belonged to a window that is gone: its entry is stale.
  Windows().erase(window);
  entry->original =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
  if (entry->original) Windows()[window] = std::move(entry);
}

void OnCreateWindow(HWND window, HWND parent) {
  if (ClassIs(window, L"#32770"))
    Subclass(window, Kind::Dialog, DialogProc);
  else if (parent && ClassIs(window, L"Button") && IsSkinnedDialog(parent))
    Subclass(window, Kind::Button, ButtonProc);
}

}  // namespace

LRESULT CALLBACK SkinCbtProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    try {
      const CBT_CREATEWNDA* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
      OnCreateWindow(reinterpret_cast<HWND>(wParam), create->lpcs->hwndParent);
    } catch (...) {
      // Out of memory: the window keeps the system look.
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void SkinRedrawSkinnedWindows() {
  std::vector<HWND> dialogs;
  {
    SkinLock lock;
    for (const auto& entry : Windows())
      if (entry.second->kind == Kind::Dialog) dialogs.push_back(entry.first);
  }
  // Only invalidates: the windows' own threads repaint them, so no thread waits on another.
  for (HWND dialog : dialogs)
    if (IsWindow(dialog))
      RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

bool SkinIsWindowSkinned(HWND window) { return Find(window) != nullptr; }
