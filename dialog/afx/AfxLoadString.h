#pragma once
#include <windows.h>

#include <string>

// The string resource id of the resource module, as UTF-16 so that any language
// survives; empty when it is missing or empty.
std::wstring AfxLoadStringW(UINT id);
