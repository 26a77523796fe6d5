#pragma once
#include <windows.h>

// The program's module: where its resources (the skin among them) are found.
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
