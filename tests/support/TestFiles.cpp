/*
 * Win32 helpers for the trim tests: they read attributes, block a file with an exclusive handle,
 * and probe whether read-only stops a write.
 */
#include "support/TestFiles.h"

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

HeldOpen::HeldOpen(const std::string& path, DWORD access)
    : m_handle(CreateFileA(path.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

HeldOpen::~HeldOpen() {
  if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
}

bool ReadOnlyIsEnforced(const std::string& dir) {
  const std::string probe = dir + "\\readonly.probe";
  WriteFileBytes(probe, Bytes{1});
  SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_READONLY);
  const HANDLE file =
      CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool enforced = file == INVALID_HANDLE_VALUE;
  if (!enforced) CloseHandle(file);
  // Read-only has to come off first: DeleteFileA refuses a read-only file, and the probe would
  // stay in dir.
  SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(probe.c_str());
  return enforced;
}
