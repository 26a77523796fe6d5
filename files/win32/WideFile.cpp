#include "files/win32/WideFile.h"

#include "files/win32/WideFiles.h"
#include "files/win32/WidePath.h"
#include "files/win32/WorkingFile.h"

namespace romtrim {

namespace {

// Chunks for one ReadFile/WriteFile call: large enough to cost nothing per call.
const DWORD kIoChunk = 64u << 20;

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

DWORD ChunkOf(uint32_t left) { return left < kIoChunk ? left : kIoChunk; }

}  // namespace

namespace {

SystemError Failed() {
  const DWORD error = GetLastError();
  return SystemErrorOf(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
}

}  // namespace

SystemError WideFile::GetLength(uint64_t& length) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_handle, &size)) return Failed();
  length = static_cast<uint64_t>(size.QuadPart);
  return SystemError();
}

SystemError WideFile::ReadAt(uint64_t offset, void* out, uint32_t count) {
  BYTE* into = static_cast<BYTE*>(out);
  for (uint32_t done = 0; done < count;) {
    OVERLAPPED at = At(offset + done);
    DWORD got = 0;
    if (!ReadFile(m_handle, into + done, ChunkOf(count - done), &got, &at))
      return GetLastError() == ERROR_HANDLE_EOF ? ShortRead() : Failed();
    if (got == 0) return ShortRead();
    done += got;
  }
  return SystemError();
}

SystemError WideFile::WriteAt(uint64_t offset, const void* data, uint32_t count) {
  const BYTE* from = static_cast<const BYTE*>(data);
  for (uint32_t done = 0; done < count;) {
    OVERLAPPED at = At(offset + done);
    DWORD put = 0;
    if (!WriteFile(m_handle, from + done, ChunkOf(count - done), &put, &at)) return Failed();
    if (put == 0) return SystemErrorOf(ERROR_DISK_FULL);
    done += put;
  }
  return SystemError();
}

SystemError WideFile::SetLength(uint64_t length) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFilePointerEx(m_handle, distance, nullptr, FILE_BEGIN) || !SetEndOfFile(m_handle)) return Failed();
  return SystemError();
}

SystemError WideFile::Flush() { return FlushFileBuffers(m_handle) ? SystemError() : Failed(); }

SystemError WideFile::Close() {
  if (m_handle == INVALID_HANDLE_VALUE) return SystemError();
  const HANDLE handle = m_handle;
  m_handle = INVALID_HANDLE_VALUE;
  return CloseHandle(handle) ? SystemError() : Failed();
}

Answer WideFile::IsAt(const std::string& path, SystemError& error) {
  return IsFileAt(m_handle, ExtendedPath(path), error);
}

}  // namespace romtrim
