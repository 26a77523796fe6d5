#include "ui/MainDlgControls.h"

// Built after the application object and before the job table, destroyed in reverse.
CProgressCtrl g_Progress __attribute__((init_priority(1002)));
HWND g_hMainDlg = nullptr;
