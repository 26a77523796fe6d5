#pragma once
// The look that a skin section gives a dialog and its push buttons, resolved once per
// skin load or section change so that painting reads plain values.
#include <windows.h>

#include <string>

#include "skin/SkinFormat.h"

struct ButtonLook {
  COLORREF face = RGB(250, 252, 255);
  COLORREF faceBottom = RGB(196, 212, 236);
  COLORREF facePressed = RGB(142, 168, 210);
  COLORREF border = RGB(43, 76, 126);
  COLORREF text = RGB(20, 36, 64);
  COLORREF focus = RGB(224, 138, 30);
  COLORREF disabledText = RGB(128, 144, 168);
};

struct DialogLook {
  COLORREF backTop = RGB(228, 236, 247);
  COLORREF backBottom = RGB(168, 191, 224);
  COLORREF text = RGB(20, 36, 64);
  COLORREF frame = RGB(43, 76, 126);
  int frameWidth = 0;
  int bandHeight = 0;
  SkinBitmap band;  // empty: the band is drawn in the frame colour
  bool skinButtons = false;
  ButtonLook button;
};

// False when the skin has no such section: dialogs then keep the system look.
// Values the section leaves out take the defaults above.
bool ResolveDialogLook(const Skin& skin, const std::string& section, DialogLook& out);
