#include "files/system/SystemFiles.h"

#ifdef _WIN32
// UTF-8 paths through the wide calls.
#include "files/win32/WideFiles.h"
using SystemBackEnd = romtrim::WideFiles;
#else
#include "files/posix/PosixFiles.h"
using SystemBackEnd = romtrim::PosixFiles;
#endif

// Thread-safe: the back ends hold no state of their own.
romtrim::FileSystem& SystemFiles() {
  static SystemBackEnd files;
  return files;
}
