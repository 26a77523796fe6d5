/*
 * Lifts the attributes of an existing output so that it can be replaced, and remembers them so
 * that Restore can put them back; IsProtectedOutput only looks at them.
 */
#include "trim/OutputAttributes.h"

#include "afx/AfxFile.h"

namespace {

// Through the file status, so the times survive; attributes alone when that fails.
void ClearStatusAttributes(const char* path) {
  CFileStatus status;
  if (CFile::GetStatus(path, status)) {
    status.m_attribute = 0;
    if (CFile::SetStatus(path, status)) return;
  }
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

TrimFault ClearedAttributes::Clear(const char* path) {
  CFile probe;
  // Any failure to open ends here with m_former untouched, so a missing file gives Restore nothing
  // to do.
  if (!probe.Open(path, CFile::modeRead))
    return probe.LastError() == ERROR_SHARING_VIOLATION ? TrimFault::OutputOpen : TrimFault::None;
  probe.Close();
  m_path = path;
  // Read before the clearing, which would leave nothing to remember.
  m_former = GetFileAttributesA(path);
  ClearStatusAttributes(path);
  return TrimFault::None;
}

void ClearedAttributes::Restore() {
  if (m_former != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(m_path, m_former);
  // Forgotten once used, so a second Restore does nothing.
  m_former = INVALID_FILE_ATTRIBUTES;
}

bool IsProtectedOutput(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  const DWORD protectedMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & protectedMask) != 0;
}
