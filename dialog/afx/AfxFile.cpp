/*
 * Wraps a Win32 file handle, and reads and sets a file's times and attributes by path. Methods
 * working on the handle return false on failure and keep the reason in m_lastError, mostly through
 * Fail, which must run before another system call replaces the thread's error. GetStatus and
 * SetStatus work without the handle and leave their reason in GetLastError instead. Times are
 * seconds since 1970 in a status and 100 ns ticks since 1601 in the system's calls.
 */
#include "afx/AfxFile.h"

#include <cstring>

namespace {

const int64_t kEpochDifference = 116444736000000000LL;  // 1601 to 1970 in 100 ns
const int64_t kTicksPerSecond = 10000000LL;

// Drops the part below a second: 15000000 ticks past the start of 1970 give 1. Earlier times come
// out negative.
int64_t ToSeconds(const FILETIME& time) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  return (static_cast<int64_t>(ticks.QuadPart) - kEpochDifference) / kTicksPerSecond;
}

FILETIME ToFileTime(int64_t seconds) {
  ULARGE_INTEGER ticks;
  ticks.QuadPart = static_cast<ULONGLONG>(seconds * kTicksPerSecond + kEpochDifference);
  FILETIME time;
  time.dwLowDateTime = ticks.LowPart;
  time.dwHighDateTime = ticks.HighPart;
  return time;
}

bool IsZero(const FILETIME& time) { return time.dwLowDateTime == 0 && time.dwHighDateTime == 0; }

// FindFirstFileA would match other files for a pattern; a status is of one path.
bool HasWildcard(const char* path) { return std::strpbrk(path, "*?") != nullptr; }

bool SetTimes(const char* path, const CFileStatus& status) {
  const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const FILETIME created = ToFileTime(status.m_ctime);
  const FILETIME accessed = ToFileTime(status.m_atime);
  const FILETIME written = ToFileTime(status.m_mtime);
  const bool set = SetFileTime(file, &created, &accessed, &written) != 0;
  // CloseHandle may change the thread's error, so the one from SetFileTime is kept across it for
  // SetStatus to pass on.
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return set;
}

// Windows uses FILE_ATTRIBUTE_NORMAL to say that no other attribute is set.
DWORD AttributesFor(BYTE attribute) { return attribute == 0 ? FILE_ATTRIBUTE_NORMAL : attribute; }

// Chunks for one ReadFile/WriteFile call: large enough to cost nothing per call.
const DWORD kIoChunk = 64u << 20;

}  // namespace

bool CFile::Fail() {
  m_lastError = GetLastError();
  // A failure must not read as success, even when the system gave no reason.
  if (m_lastError == ERROR_SUCCESS) m_lastError = ERROR_GEN_FAILURE;
  return false;
}

bool CFile::Open(const char* path, UINT flags) {
  Close();
  DWORD access = GENERIC_READ;
  if ((flags & 3) == modeWrite) access = GENERIC_WRITE;
  if ((flags & 3) == modeReadWrite) access = GENERIC_READ | GENERIC_WRITE;
  // No access rights are requested, which is enough to query a file's identity and attributes;
  // this overrides the read or write mode.
  if (flags & modeQuery) access = 0;
  DWORD share = (flags & shareDenyNone) ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
  if (flags & shareDelete) share |= FILE_SHARE_DELETE;
  DWORD creation = OPEN_EXISTING;
  if (flags & modeCreate) creation = CREATE_ALWAYS;
  // Tested last, so it wins over modeCreate: an existing file then makes the open fail instead of
  // being emptied.
  if (flags & modeCreateNew) creation = CREATE_NEW;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (flags & openReparsePoint) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
  m_handle = CreateFileA(path, access, share, nullptr, creation, attributes, nullptr);
  if (m_handle == INVALID_HANDLE_VALUE) return Fail();
  m_lastError = ERROR_SUCCESS;
  return true;
}

bool CFile::GetLength(ULONGLONG& length) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_handle, &size)) return Fail();
  length = static_cast<ULONGLONG>(size.QuadPart);
  return true;
}

// Reaching the end of the file is not a failure: the result is true and bytesRead is less than
// count. A request for 100 MiB is read as 64 MiB, then 36 MiB.
bool CFile::Read(void* buffer, UINT count, UINT& bytesRead) {
  bytesRead = 0;
  BYTE* out = static_cast<BYTE*>(buffer);
  while (bytesRead < count) {
    const DWORD want = (count - bytesRead) < kIoChunk ? (count - bytesRead) : kIoChunk;
    DWORD got = 0;
    if (!ReadFile(m_handle, out + bytesRead, want, &got, nullptr)) return Fail();
    if (got == 0) break;  // end of file
    bytesRead += got;
  }
  return true;
}

// Unlike Read, a short read fails here. The error is set directly because no system call failed
// and Fail would pick up an unrelated one. The file position moves.
bool CFile::ReadAt(ULONGLONG offset, void* buffer, UINT count) {
  UINT got = 0;
  if (!Seek(static_cast<LONGLONG>(offset), begin) || !Read(buffer, count, got)) return false;
  if (got != count) {
    m_lastError = ERROR_HANDLE_EOF;
    return false;
  }
  return true;
}

bool CFile::Seek(LONGLONG offset, UINT from) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(m_handle, distance, nullptr, from)) return Fail();
  return true;
}

bool CFile::Write(const void* buffer, UINT count) {
  const BYTE* in = static_cast<const BYTE*>(buffer);
  UINT written = 0;
  while (written < count) {
    const DWORD want = (count - written) < kIoChunk ? (count - written) : kIoChunk;
    DWORD put = 0;
    if (!WriteFile(m_handle, in + written, want, &put, nullptr)) return Fail();
    // A successful call that wrote nothing would repeat this loop forever, so it is reported as a
    // full disk.
    if (put == 0) {
      SetLastError(ERROR_DISK_FULL);
      return Fail();
    }
    written += put;
  }
  return true;
}

// Leaves the file position at the new end, where a following Write continues.
bool CFile::SetLength(ULONGLONG length) {
  if (!Seek(static_cast<LONGLONG>(length), begin)) return false;
  if (!SetEndOfFile(m_handle)) return Fail();
  return true;
}

bool CFile::Flush() {
  if (!FlushFileBuffers(m_handle)) return Fail();
  return true;
}

bool CFile::GetIdentity(CFileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(m_handle, &info)) return Fail();
  identity.volume = info.dwVolumeSerialNumber;
  identity.indexHigh = info.nFileIndexHigh;
  identity.indexLow = info.nFileIndexLow;
  return true;
}

bool CFile::GetInformation(BY_HANDLE_FILE_INFORMATION& info) {
  if (!GetFileInformationByHandle(m_handle, &info)) return Fail();
  return true;
}

bool CFile::Close() {
  if (m_handle == INVALID_HANDLE_VALUE) return true;
  const HANDLE handle = m_handle;
  // Cleared before the close, so that even after a failure the handle is not closed twice.
  m_handle = INVALID_HANDLE_VALUE;
  if (!CloseHandle(handle)) return Fail();
  return true;
}

bool CFile::GetStatus(const char* path, CFileStatus& status) {
  if (HasWildcard(path)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  WIN32_FIND_DATAA data;
  const HANDLE find = FindFirstFileA(path, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);

  status = CFileStatus();
  // Only the low eight attribute bits fit: 0x2020 is kept as 0x20.
  status.m_attribute = static_cast<BYTE>(data.dwFileAttributes);
  // The size comes in two halves: high 1 and low 5 make 4294967301.
  status.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  status.m_mtime = ToSeconds(data.ftLastWriteTime);
  // A file system that keeps no such time gives zero, which ToSeconds would turn into
  // -11644473600; the last write time stands in for it, here and for the access time.
  status.m_ctime = IsZero(data.ftCreationTime) ? status.m_mtime : ToSeconds(data.ftCreationTime);
  status.m_atime = IsZero(data.ftLastAccessTime) ? status.m_mtime : ToSeconds(data.ftLastAccessTime);
  // A result of MAX_PATH or more means the full name did not fit, so it is left empty.
  if (GetFullPathNameA(path, MAX_PATH, status.m_szFullName, nullptr) >= MAX_PATH) status.m_szFullName[0] = 0;
  return true;
}

bool CFile::SetStatus(const char* path, const CFileStatus& status) {
  if (HasWildcard(path)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  const DWORD current = GetFileAttributesA(path);
  if (current == INVALID_FILE_ATTRIBUTES) return false;
  // A read-only file cannot be opened to set its times: clear it first, and set the
  // record's attributes (read-only perhaps) only after the times.
  if ((current & FILE_ATTRIBUTE_READONLY) && !SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL)) return false;
  // A last write time of 0 means the times are left alone.
  const bool timesSet = status.m_mtime == 0 || SetTimes(path, status);
  const DWORD timesError = GetLastError();
  if (!SetFileAttributesA(path, AttributesFor(status.m_attribute))) return false;
  // The attributes are set even when the times could not be; the times' error is then put back,
  // since the call in between may have replaced it.
  SetLastError(timesError);
  return timesSet;
}
