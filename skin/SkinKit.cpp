#include "skin/SkinKit.h"

// Placeholder until the kit draws: the calls succeed and change nothing.
BOOL SkinInitThread(HINSTANCE) { return TRUE; }
BOOL SkinLoadFromResource(HMODULE, LPCSTR, LPCSTR) { return TRUE; }
BOOL SkinSetDialogSection(LPCSTR) { return TRUE; }
bool SkinIsThreadHooked(DWORD) { return false; }
bool SkinIsLoaded() { return false; }
const char* SkinDialogSectionName() { return ""; }
