/*
 * Finds the handler for a message by walking the tables from the object's own class towards the
 * root. A table stops at message 0, the chain at a null base, and the first match ends the search.
 */
#include "afx/AfxMsgMap.h"

namespace {

bool Matches(const AfxMsgMapEntry& entry, UINT message, WPARAM wParam) {
  if (entry.message != message) return false;
  if (message != WM_COMMAND) return true;
  // A menu command carries code 0, which is what ON_COMMAND entries hold.
  return entry.code == HIWORD(wParam) && entry.id == LOWORD(wParam);
}

}  // namespace

const AfxMessageMap* CCmdTarget::GetThisMessageMap() {
  static const AfxMsgMapEntry entries[] = {{0, 0, 0, nullptr}};
  static const AfxMessageMap map = {nullptr, entries};
  return &map;
}

bool CCmdTarget::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  for (const AfxMessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const AfxMsgMapEntry* entry = map->entries; entry->message; ++entry) {
      if (!Matches(*entry, message, wParam)) continue;
      entry->thunk(this, wParam, lParam, result);
      return true;
    }
  }
  return false;
}
