#pragma once
// Dialog data exchange: DoDataExchange binds control objects to a dialog's controls.
#include "afx/AfxWnd.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

  BOOL m_bSaveAndValidate;  // TRUE: controls to data; FALSE: data to controls
  CWnd* m_pDlgWnd;          // borrowed
};

// Makes control a view onto the dialog's control with this id (the dialog keeps
// owning the window). A missing control leaves the object as it was.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
