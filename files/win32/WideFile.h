#pragma once
// One open file of WideFiles: owns its handle (closed when the object goes), reads
// and writes by position, and keeps the Win32 error of its last failure.
#include <windows.h>

#include "core/FileApi.h"

class WideFile : public File {
 public:
  explicit WideFile(HANDLE handle) : m_handle(handle) {}
  ~WideFile() override { Close(); }
  WideFile(const WideFile&) = delete;
  WideFile& operator=(const WideFile&) = delete;

  bool GetLength(uint64_t& length) override;
  uint32_t Permissions() override { return NEW_FILE_PERMISSIONS; }
  bool ReadAt(uint64_t offset, void* out, uint32_t count) override;
  bool WriteAt(uint64_t offset, const void* data, uint32_t count) override;
  bool SetLength(uint64_t length) override;
  bool Flush() override;
  bool Close() override;
  // Windows keeps no permission bits of this kind: a new output takes its folder's.
  bool SetPermissions(uint32_t) override { return true; }
  Answer IsAt(const std::string& path, SystemError& error) override;
  SystemError LastError() const override;
  bool Stamp(FileStamp& stamp) override;

 private:
  bool Fail(DWORD error);
  bool Fail() { return Fail(GetLastError()); }

  HANDLE m_handle;
  DWORD m_lastError = ERROR_SUCCESS;
};
