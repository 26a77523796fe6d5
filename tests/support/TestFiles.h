#pragma once
// What the Windows tests add to the scratch folder (support/Scratch.h): attributes,
// a file held open as another program would, and whether read-only is enforced here.
#include <windows.h>

#include <string>

#include "support/Images.h"
#include "support/Scratch.h"

DWORD Attributes(const std::string& path);

// Holds a file open without sharing, as another program would.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path, DWORD access = GENERIC_READ);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool ok() const { return m_handle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE m_handle;
};

// Wine enforces read-only only for a user who is not root: tells whether a
// read-only file in dir refuses to be opened for writing here.
bool ReadOnlyIsEnforced(const std::string& dir);
