#pragma once
#include <windows.h>
// The Win32 headers below need windows.h first.
#include <commctrl.h>

#include "afx/AfxWnd.h"

// CListCtrl: a SysListView32 control; one SendMessage per method. Texts are ANSI.
class CListCtrl : public CControlView {
 public:
  // A column with format, text, width and sub-item; -1 when it could not be added.
  int InsertColumn(int column, const char* heading, int format, int width, int subItem) const;
  // mask selects which of the style's bits to set to those of style.
  DWORD SetExtendedStyle(DWORD mask, DWORD style) const {
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, mask, style));
  }
  BOOL DeleteAllItems() const { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS, 0, 0)); }
  // The new item's index, or -1.
  int InsertItem(UINT mask, int item, const char* text, UINT state, UINT stateMask, int image, LPARAM data) const;
  BOOL Scroll(int dx, int dy) const { return static_cast<BOOL>(SendMessage(LVM_SCROLL, dx, dy)); }
  BOOL EnsureVisible(int item) const { return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, item, FALSE)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT, 0, 0)); }
};
