/*
 * GetModuleHandleA(nullptr) gives the executable's module, whichever module calls it.
 */
#include "afx/AfxInstance.h"

HINSTANCE AfxGetInstanceHandle() { return GetModuleHandleA(nullptr); }
HINSTANCE AfxGetResourceHandle() { return GetModuleHandleA(nullptr); }
