/*
 * Packs the arguments into a list-view structure on the stack and sends its address; SendMessage
 * returns only after the control has handled it, so the structure need not outlive the call.
 */
#include "afx/AfxListCtrl.h"

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width, int subItem) const {
  LVCOLUMNA info = {};
  info.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  info.fmt = format;
  info.cx = width;
  info.pszText = const_cast<char*>(heading);
  info.iSubItem = subItem;
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&info)));
}

// Only the fields named in mask count: text, for instance, is ignored without LVIF_TEXT. An index
// past the end appends the item.
int CListCtrl::InsertItem(UINT mask, int item, const char* text, UINT state, UINT stateMask, int image,
                          LPARAM data) const {
  LVITEMA info = {};
  info.mask = mask;
  info.iItem = item;
  info.iSubItem = 0;
  info.pszText = const_cast<char*>(text);
  info.state = state;
  info.stateMask = stateMask;
  info.iImage = image;
  info.lParam = data;
  return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&info)));
}
