#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "files/Console.h"
#include "files/win32/WideFiles.h"
#include "files/win32/WidePath.h"

namespace romtrim {

namespace {

// The console the stream writes to, or nullptr for a file or pipe.
HANDLE ConsoleOf(std::FILE* stream) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// A failed write through the C runtime: the system's own code tells (the runtime gives
// a closed pipe as EINVAL, ERROR_NO_DATA having no errno of its own); the runtime's
// errno where the system set none.
SystemError WriteFailure(int error) {
  const DWORD last = GetLastError();
  if (last == ERROR_NO_DATA || last == ERROR_BROKEN_PIPE) {
    SystemError gone = SystemErrorOf(last);
    gone.kind = FileError::ReaderGone;
    return gone;
  }
  if (last != ERROR_SUCCESS) return SystemErrorOf(last);
  const int code = error != 0 ? error : EIO;
  return SystemError(FileError::Other, code, std::strerror(code));
}

}  // namespace

SystemError PutConsoleText(std::FILE* stream, const std::string& text) {
  const HANDLE console = ConsoleOf(stream);
  if (console == nullptr) {
    errno = 0;
    SetLastError(ERROR_SUCCESS);
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) return WriteFailure(errno);
    return SystemError();
  }
  std::fflush(stream);  // what went through the stream before stays before
  const std::wstring wide = WideText(text);
  for (size_t done = 0; done < wide.size();) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(wide.size() - done < 16384 ? wide.size() - done : 16384);
    if (!WriteConsoleW(console, wide.data() + done, want, &put, nullptr) || put == 0) {
      const DWORD why = GetLastError();
      return SystemErrorOf(why != ERROR_SUCCESS ? why : ERROR_WRITE_FAULT);
    }
    done += put;
  }
  return SystemError();
}

SystemError PutConsoleBytes(std::FILE* stream, const void* bytes, size_t count) {
  std::fflush(stream);  // what went through the stream before stays before, as it was
  _setmode(_fileno(stream), _O_BINARY);
  errno = 0;
  SetLastError(ERROR_SUCCESS);
  if (std::fwrite(bytes, 1, count, stream) != count) return WriteFailure(errno);
  return SystemError();
}

SystemError FlushConsoleText(std::FILE* stream) {
  errno = 0;
  SetLastError(ERROR_SUCCESS);
  if (std::fflush(stream) != 0) return WriteFailure(errno);
  if (std::ferror(stream)) return WriteFailure(EIO);
  return SystemError();
}

}  // namespace romtrim
