/*
 * Rebuilds the input and output lists from the job table, each only when asked; row i shows the
 * path of job i.
 */
#include "ui/JobLists.h"

#include "batch/JobTable.h"
#include "ui/MainDlgControls.h"

namespace {

void FillList(const CListCtrl& list, const CString* paths) {
  // Emptied first, so a repeated refresh does not double the rows.
  list.DeleteAllItems();
  for (uint32_t i = 0; i < JobTable.count; ++i) {
    list.InsertItem(LVIF_TEXT | LVIF_IMAGE, static_cast<int>(i), paths[i], 0, 0, 0, 0);
    list.Scroll(0, 10);  // keeps the newest row in sight
  }
}

}  // namespace

void RefreshJobLists(bool refreshInputs, bool refreshOutputs) {
  if (refreshInputs) FillList(g_InputList, JobTable.inputPaths);
  if (refreshOutputs) FillList(g_OutputList, JobTable.outputPaths);
}
