#pragma once
// CFile: owns one Win32 file handle. Every operation returns bool and keeps the
// Win32 error of its failure in LastError(); nothing throws.
#include <windows.h>

#include <cstdint>

// What GetStatus reads of a file by its path. Times are whole seconds since 1970
// (UTC), so a round trip through SetStatus keeps them cut to whole seconds.
struct CFileStatus {
  int64_t m_ctime = 0;
  int64_t m_mtime = 0;
  int64_t m_atime = 0;
  ULONGLONG m_size = 0;
  BYTE m_attribute = 0;
  char m_szFullName[MAX_PATH] = {};
};

// Which file an open handle names, so two paths can be told to be one file.
struct CFileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const CFileIdentity& o) const {
    return volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow;
  }
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    modeQuery = 0x0004,         // no read or write: attributes and identity only (no sharing conflicts)
    shareDenyNone = 0x0040,     // default is no sharing at all
    shareDelete = 0x0080,       // others may only rename or delete it (so may MoveFileEx)
    modeCreate = 0x1000,        // CREATE_ALWAYS
    modeCreateNew = 0x2000,     // CREATE_NEW: fails with ERROR_FILE_EXISTS when anything has the name
    openReparsePoint = 0x4000,  // a link (reparse point) is opened itself, not followed
  };
  enum SeekPosition : UINT { begin = FILE_BEGIN, current = FILE_CURRENT, end = FILE_END };

  CFile() = default;
  ~CFile() { Close(); }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // CreateFileA with FILE_ATTRIBUTE_NORMAL; share mode 0 unless shareDenyNone or
  // shareDelete.
  bool Open(const char* path, UINT flags);
  bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
  HANDLE Handle() const { return m_handle; }

  bool GetLength(ULONGLONG& length);
  // Reads until count bytes or the end of the file; bytesRead tells how many.
  bool Read(void* buffer, UINT count, UINT& bytesRead);
  // Reads exactly count bytes from offset, or fails.
  bool ReadAt(ULONGLONG offset, void* buffer, UINT count);
  bool Seek(LONGLONG offset, UINT from);
  // Writes all count bytes; a write that stores fewer fails with ERROR_DISK_FULL.
  bool Write(const void* buffer, UINT count);
  // Cuts or extends the file at length (a seek plus SetEndOfFile).
  bool SetLength(ULONGLONG length);
  bool Flush();
  bool GetIdentity(CFileIdentity& identity);
  bool GetInformation(BY_HANDLE_FILE_INFORMATION& info);
  // Closing a file that is not open succeeds.
  bool Close();

  DWORD LastError() const { return m_lastError; }

  static bool GetStatus(const char* path, CFileStatus& status);
  static bool SetStatus(const char* path, const CFileStatus& status);

 private:
  bool Fail();

  HANDLE m_handle = INVALID_HANDLE_VALUE;
  DWORD m_lastError = ERROR_SUCCESS;
};
