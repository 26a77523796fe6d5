#include "support/HandleCount.h"

DWORD OpenHandleCount() {
  DWORD count = 0;
  // A running process always holds a few handles: 0 means the count is not kept.
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) return count;
  // Handle values are multiples of 4; 32768 handles are far more than a test holds.
  for (ULONG_PTR value = 4; value < 0x20000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}
