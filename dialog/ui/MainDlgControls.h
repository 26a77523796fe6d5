#pragma once
// The main dialog's control objects and window handle: globals built before any
// window exists, bound to the dialog's controls when it opens. The dialog hands
// g_Progress's window and its own to each batch it starts.
#include "afx/AfxButton.h"
#include "afx/AfxListCtrl.h"
#include "afx/AfxProgress.h"

extern CProgressCtrl g_Progress;
extern CButton g_OverWriteRadio;
extern CButton g_NewFileRadio;
extern CListCtrl g_OutputList;
extern CListCtrl g_InputList;
extern HWND g_hMainDlg;
