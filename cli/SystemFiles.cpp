#include "cli/SystemFiles.h"

#ifdef _WIN32
#include "files/win32/Win32Files.h"
using SystemBackEnd = Win32Files;
#else
#include "files/posix/PosixFiles.h"
using SystemBackEnd = PosixFiles;
#endif

// Thread-safe: the back ends hold no state of their own.
FileSystem& SystemFiles() {
  static SystemBackEnd files;
  return files;
}
