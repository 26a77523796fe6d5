#pragma once
// The skinning kit: draws the windows of a hooked thread in the look of a skin read
// from the program's resources. The program makes the three calls in this order, on
// each thread whose windows are to be skinned, before that thread creates any.
#include <windows.h>

// Hooks the calling thread only; a repeat call on a hooked thread does nothing more.
BOOL SkinInitThread(HINSTANCE instance);
// One skin for the whole process; windows already skinned are redrawn with it.
BOOL SkinLoadFromResource(HMODULE module, LPCSTR name, LPCSTR type);
// The skin section that dialog windows are drawn with, for the whole process.
BOOL SkinSetDialogSection(LPCSTR section);

// What the kit holds, for tests and diagnostics.
bool SkinIsThreadHooked(DWORD threadId);
bool SkinIsLoaded();
// "" until SkinSetDialogSection is called.
const char* SkinDialogSectionName();
