/*
 * Attaches a control object to the window its id names.
 */
#include "afx/AfxDDX.h"

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  HWND window = pDX->m_pDlgWnd->GetDlgItem(id);
  if (window) control.Attach(window);
}
