#pragma once
#include "afx/AfxWnd.h"

// CButton: a push button, check box or radio button; one SendMessage per method.
class CButton : public CControlView {
 public:
  void SetCheck(int check) const { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check), 0); }
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK, 0, 0)); }
};
