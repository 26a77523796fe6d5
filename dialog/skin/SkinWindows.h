#pragma once
// The windows the kit draws: dialogs ("#32770") made on a hooked thread and their push
// buttons, subclassed when they are created. Other windows keep the system look.
#include <windows.h>

// The hook procedure of a hooked thread (WH_CBT).
LRESULT CALLBACK SkinCbtProc(int code, WPARAM wParam, LPARAM lParam);

// Has every skinned dialog repaint itself, from any thread (only invalidates).
void SkinRedrawSkinnedWindows();

// For tests and diagnostics: is this window drawn by the kit.
bool SkinIsWindowSkinned(HWND window);
