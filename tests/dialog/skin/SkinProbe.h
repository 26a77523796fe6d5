#pragma once
// Where a test dialog shows the parts of the look, and what colours it should show there.
#include <windows.h>

#include "skin/SkinLook.h"

// The look a resource of this test program gives with a section; empty look if none.
DialogLook LookOf(const char* resource, const char* section);

// Points of a dialog's client area, in pixels. "Free" points lie in the strip that
// holds no control.
POINT FreeNearTop(HWND dialog, const DialogLook& look);
POINT FreeNearBottom(HWND dialog, const DialogLook& look);
POINT OnFrame(HWND dialog);
POINT OnBand(HWND dialog, const DialogLook& look);
// The band bitmap's pixel that OnBand shows.
COLORREF BandColour(HWND dialog, const DialogLook& look);
// Inside a push button, clear of its border, focus mark and text.
POINT InsideButton();
POINT OnButtonBorder(HWND button);
