#pragma once
// Win32 errors told as trim faults.
#include <windows.h>

#include "trim/TrimResult.h"

// DiskFull for the disk-full errors, otherwise the fault given.
inline TrimFault FaultOf(DWORD error, TrimFault otherwise) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? TrimFault::DiskFull : otherwise;
}
