#include "files/win32/WideFile.h"

#include "files/win32/WideFiles.h"
#include "files/win32/WidePath.h"
#include "files/win32/WorkingFile.h"

namespace romtrim {

namespace {

// Chunks for one ReadFile/WriteFile call: large enough to cost nothing per call.
const DWORD kIoChunk = 64u << 20;

// The handle's own position, set before each read or write: the handle is this object's
// alone. Under Wine a call given an OVERLAPPED offset also tells the server of its
// completion, a round trip per call; one at the position costs none.
bool MoveTo(HANDLE handle, uint64_t offset) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0;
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

// The volume's serial and the file index name the file; the change time moves with
// every write, even one whose write time is put back. GetFileInformationByHandleEx is
// newer than the system the program is built for: asked for where the system has it.
SystemError WideFile::Stamp(FileStamp& stamp) {
  struct BasicInfo {  // FILE_BASIC_INFO
    LARGE_INTEGER created, accessed, written, changed;
    DWORD attributes;
  };
  using InfoFunction = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
  const int kBasicInfo = 0;  // FileBasicInfo
  static const InfoFunction info = reinterpret_cast<InfoFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFileInformationByHandleEx")));
  BY_HANDLE_FILE_INFORMATION file;
  BasicInfo times;
  if (!info) return FileError::Unsupported;
  if (!GetFileInformationByHandle(m_handle, &file) || !info(m_handle, kBasicInfo, &times, sizeof times))
    return Failed();
  stamp.identity = {file.dwVolumeSerialNumber, (static_cast<uint64_t>(file.nFileIndexHigh) << 32) | file.nFileIndexLow};
  stamp.length = (static_cast<uint64_t>(file.nFileSizeHigh) << 32) | file.nFileSizeLow;
  const int64_t from1601 = 116444736000000000;  // in 100 ns steps, to 1970
  stamp.written = (times.written.QuadPart - from1601) * 100;
  stamp.changed = (times.changed.QuadPart - from1601) * 100;
  // The file index and the change time name the bytes on NTFS alone: FAT keeps no
  // index and coarse times, ReFS's index is wider than this one, a share is another's.
  using VolumeFunction = BOOL(WINAPI*)(HANDLE, LPWSTR, DWORD, LPDWORD, LPDWORD, LPDWORD, LPWSTR, DWORD);
  static const VolumeFunction volume = reinterpret_cast<VolumeFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetVolumeInformationByHandleW")));
  wchar_t system[MAX_PATH + 1] = {};
  DWORD serial = 0;
  if (!volume || !volume(m_handle, nullptr, 0, &serial, nullptr, nullptr, system, MAX_PATH + 1)) {
    stamp.unkeyedOn = "a volume that would not say its file system";
  } else {
    stamp.fileSystem = serial;
    if (std::wstring(system) != L"NTFS") stamp.unkeyedOn = Utf8Text(system);
  }
  return SystemError();
}

SystemError WideFile::ReadAt(uint64_t offset, void* out, uint32_t count) {
  BYTE* into = static_cast<BYTE*>(out);
  for (uint32_t done = 0; done < count;) {
    DWORD got = 0;
    if (!MoveTo(m_handle, offset + done)) return Failed();
    if (!ReadFile(m_handle, into + done, ChunkOf(count - done), &got, nullptr))
      return GetLastError() == ERROR_HANDLE_EOF ? ShortRead() : Failed();
    if (got == 0) return ShortRead();
    done += got;
  }
  return SystemError();
}

SystemError WideFile::WriteAt(uint64_t offset, const void* data, uint32_t count) {
  const BYTE* from = static_cast<const BYTE*>(data);
  for (uint32_t done = 0; done < count;) {
    DWORD put = 0;
    if (!MoveTo(m_handle, offset + done) || !WriteFile(m_handle, from + done, ChunkOf(count - done), &put, nullptr))
      return Failed();
    if (put == 0) return SystemErrorOf(ERROR_DISK_FULL);
    done += put;
  }
  return SystemError();
}

SystemError WideFile::SetLength(uint64_t length) {
  if (!MoveTo(m_handle, length) || !SetEndOfFile(m_handle)) return Failed();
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
