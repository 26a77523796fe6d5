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

// Whether the system has the Marlett font that draws the caption buttons' glyphs. Under
// a Wine prefix without it, Wine draws the close button's glyph as the letter "r".
bool SystemHasCaptionGlyphs();

// Where the system draws a window's caption close button, in window coordinates; empty
// when the window has no close button of its own (no caption or system menu, a tool window).
RECT CaptionCloseButton(HWND window);

// The close button's cross over its face, inside the button's edge: the glyph the
// system draws with Marlett.
void PaintCloseGlyph(HDC dc, const RECT& button);
