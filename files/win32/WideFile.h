#pragma once
// One open file of WideFiles: owns its handle (closed when the object goes), and
// reads and writes by position (the handle's position set before each ReadFile and
// WriteFile).
#include <windows.h>

#include "core/FileApi.h"

namespace romtrim {

class WideFile : public File {
 public:
  explicit WideFile(HANDLE handle) : m_handle(handle) {}
  ~WideFile() override { Close(); }
  WideFile(const WideFile&) = delete;
  WideFile& operator=(const WideFile&) = delete;

  SystemError GetLength(uint64_t& length) override;
  SystemError GetPermissions(uint32_t& bits) override {
    bits = NEW_FILE_PERMISSIONS;
    return SystemError();
  }
  SystemError ReadAt(uint64_t offset, void* out, uint32_t count) override;
  SystemError WriteAt(uint64_t offset, const void* data, uint32_t count) override;
  SystemError SetLength(uint64_t length) override;
  SystemError Flush() override;
  SystemError Close() override;
  // Windows keeps no permission bits of this kind: a new output takes its folder's.
  SystemError SetPermissions(uint32_t) override { return SystemError(); }
  Answer IsAt(const std::string& path, SystemError& error) override;
  SystemError Stamp(FileStamp& stamp) override;
  HANDLE Handle() const { return m_handle; }

 private:
  HANDLE m_handle;
};

}  // namespace romtrim
