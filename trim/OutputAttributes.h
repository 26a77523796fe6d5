#pragma once
// The attributes of an existing output: cleared by the DS rule so that a
// read-only, hidden or system output is replaced, and a refusal for the GBA rule.
#include <windows.h>

#include "afx/AfxString.h"
#include "trim/TrimResult.h"

class ClearedAttributes {
 public:
  // Clears every attribute of an existing output (its times are kept). OutputOpen
  // when another program holds it open; no file is no error.
  TrimFault Clear(const char* path);
  // Puts the former attributes back, after a trim that failed.
  void Restore();

 private:
  CString m_path;
  DWORD m_former = INVALID_FILE_ATTRIBUTES;
};

// An existing file that is read-only, hidden or system. Checked here because Wine
// does not refuse hidden or system files and a move would not refuse any of them.
bool IsProtectedOutput(const char* path);
