#pragma once
#include <windows.h>

// How many handles this process holds: GetProcessHandleCount where the system keeps
// the count; under Wine, which answers 0, the handle values the system takes as open.
DWORD OpenHandleCount();
