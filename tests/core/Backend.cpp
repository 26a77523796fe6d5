/*
 * Picks the file back end for the build at compile time and supplies the files whose reads fail at
 * a chosen byte.
 */
#include "Backend.h"

using namespace romtrim;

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
  SystemError ReadAt(uint64_t offset, void* out, uint32_t count) override {
    // With m_failAt 100, a read of 8 bytes at 96 fails, while 8 bytes at 92 end just before it and
    // pass.
    if (offset <= m_failAt && m_failAt < offset + count) return FileError::Other;
    return m_real->ReadAt(offset, out, count);
  }

 private:
  uint64_t m_failAt;
};

}  // namespace

FileSystem& SystemFiles() {
#if defined(_WIN32) && !defined(ROMTRIM_WIDE_FILES)
  return DialogFiles();  // the dialog's ANSI paths
#else
  // Built on the first call and shared by later callers.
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

SystemError FailingReads::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  const SystemError error = m_real.Open(path, mode, file);
  // A failed open that leaves file null stays null; otherwise the wrapper takes over the real
  // file.
  if (file) file = std::make_unique<FailingFile>(std::move(file), m_failAt);
  return error;
}
