#pragma once
// Drawing in the skin's look. Pure GDI on a given DC: no window state is kept here.
#include <windows.h>

#include "skin/SkinLook.h"

// The dialog's client background: a top-to-bottom gradient, the band along the top
// edge and the frame around the client edge, over client (0, 0, width, height).
void PaintDialogBackground(HDC dc, int width, int height, const DialogLook& look);

// A push button in the look's colours: face, border (doubled for the default button),
// its text in its own font, pressed, focused and disabled states.
void PaintPushButton(HDC dc, HWND button, const ButtonLook& look);
