#include "ui/JobLists.h"

#include "batch/JobTable.h"
#include "ui/MainDlgControls.h"

namespace {

void FillList(const CListCtrl& list, const CString* paths) {
  // Painting after every row made 10000 rows take seconds; the list is painted
  // once at the end instead, scrolled as the per-row scrolls leave it.
  list.SendMessage(WM_SETREDRAW, FALSE, 0);
  list.DeleteAllItems();
  for (uint32_t i = 0; i < JobTable.count; ++i) {
    list.InsertItem(LVIF_TEXT | LVIF_IMAGE, static_cast<int>(i), paths[i], 0, 0, 0, 0);
    list.Scroll(0, 10);  // keeps the newest row in sight
  }
  list.SendMessage(WM_SETREDRAW, TRUE, 0);
  if (JobTable.count) list.EnsureVisible(static_cast<int>(JobTable.count) - 1);
  InvalidateRect(list.GetSafeHwnd(), nullptr, TRUE);
}

}  // namespace

void RefreshJobLists(bool refreshInputs, bool refreshOutputs) {
  if (refreshInputs) FillList(g_InputList, JobTable.inputPaths);
  if (refreshOutputs) FillList(g_OutputList, JobTable.outputPaths);
}
