#pragma once
#include <windows.h>

// CMenu: a view onto a menu that belongs to someone else (here the system menu,
// which its window owns). Texts are wide so any language survives.
class CMenu {
 public:
  CMenu() = default;
  explicit CMenu(HMENU menu) : m_hMenu(menu) {}

  HMENU GetSafeHmenu() const { return m_hMenu; }
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const wchar_t* text = nullptr) const {
    return ::AppendMenuW(m_hMenu, flags, id, text);
  }

  HMENU m_hMenu = nullptr;  // borrowed
};

// The window's system menu (revert FALSE: the copy the window may change); a
// CMenu with a null handle when the window has none.
inline CMenu AfxGetSystemMenu(HWND window, BOOL revert) { return CMenu(::GetSystemMenu(window, revert)); }
