#include "ui/MainDlgControls.h"

// Built after the application object and before the job table, destroyed in reverse.
CProgressCtrl g_Progress __attribute__((init_priority(1002)));
CButton g_OverWriteRadio __attribute__((init_priority(1002)));
CButton g_NewFileRadio __attribute__((init_priority(1002)));
CListCtrl g_OutputList __attribute__((init_priority(1002)));
CListCtrl g_InputList __attribute__((init_priority(1002)));
HWND g_hMainDlg = nullptr;
