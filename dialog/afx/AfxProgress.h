/*
 * Passes range and position straight to the control, which keeps them; MAKELPARAM packs both range
 * ends into 16 bits each.
 */
#pragma once
#include <commctrl.h>

#include "afx/AfxWnd.h"

// CProgressCtrl: a msctls_progress32 control; one SendMessage per method.
class CProgressCtrl : public CControlView {
 public:
  void SetRange(short lower, short upper) const { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
  // Returns the previous position, not the new one.
  int SetPos(int position) const { return static_cast<int>(SendMessage(PBM_SETPOS, position, 0)); }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS, 0, 0)); }
};
