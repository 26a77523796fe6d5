#include "Backend.h"

#if defined(ROMTRIM_WIDE_FILES)
#include "files/win32/WideFiles.h"
using SystemBackEnd = WideFiles;
#elif defined(_WIN32)
#include "batch/AnsiFiles.h"
#else
#include "files/posix/PosixFiles.h"
using SystemBackEnd = PosixFiles;
#endif

namespace {

class FailingFile : public ForwardingFile {
 public:
  FailingFile(std::unique_ptr<File> real, uint64_t failAt) : ForwardingFile(std::move(real)), m_failAt(failAt) {}
  bool ReadAt(uint64_t offset, void* out, uint32_t count) override {
    if (offset <= m_failAt && m_failAt < offset + count) {
      m_failed = true;
      return false;
    }
    return m_real->ReadAt(offset, out, count);
  }
  SystemError LastError() const override { return m_failed ? SystemError(FileError::Other) : m_real->LastError(); }

 private:
  uint64_t m_failAt;
  bool m_failed = false;
};

}  // namespace

FileSystem& SystemFiles() {
#if defined(_WIN32) && !defined(ROMTRIM_WIDE_FILES)
  return DialogFiles();  // the dialog's ANSI paths
#else
  static SystemBackEnd files;
  return files;
#endif
}

const char* SystemFilesName() {
#if defined(ROMTRIM_WIDE_FILES)
  return "Win32, wide";
#elif defined(_WIN32)
  return "Win32, ANSI";
#else
  return "POSIX";
#endif
}

std::unique_ptr<File> FailingReads::Open(const std::string& path, OpenMode mode, SystemError& error) {
  std::unique_ptr<File> file = m_real.Open(path, mode, error);
  if (!file || mode != OpenMode::Read) return file;
  return std::make_unique<FailingFile>(std::move(file), m_failAt);
}
