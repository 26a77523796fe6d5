#pragma once
// The main dialog's control objects and window handle: globals built before any
// window exists, bound to the dialog's controls when it opens. The batch worker
// drives g_Progress and owns its message boxes by g_hMainDlg.
#include "afx/AfxProgress.h"

extern CProgressCtrl g_Progress;
extern HWND g_hMainDlg;
