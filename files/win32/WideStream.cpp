// WideFiles::OpenStream: ReadFile in order; a pipe is asked how many bytes wait in it
// (PeekNamedPipe) before each read, so that a read never blocks past a stop asked for.
#include <windows.h>

#include "files/win32/WideFiles.h"
#include "files/win32/WidePath.h"

namespace romtrim {

namespace {

// How long a pipe with nothing in it is left before it is asked again.
constexpr DWORD kWaitMilliseconds = 20;

class WideStream : public ReadStream {
 public:
  WideStream(HANDLE handle, bool pipe, int64_t length, const CancelFlag* cancel)
      : m_handle(handle), m_pipe(pipe), m_length(length), m_cancel(cancel) {}
  ~WideStream() override { CloseHandle(m_handle); }
  WideStream(const WideStream&) = delete;
  WideStream& operator=(const WideStream&) = delete;

  SystemError Read(void* out, uint32_t count, uint32_t& got) override {
    got = 0;
    for (;;) {
      if (Cancelled(m_cancel)) return FileError::Cancelled;
      DWORD take = count;
      if (m_pipe) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(m_handle, nullptr, 0, nullptr, &waiting, nullptr)) return EndOrError();
        if (waiting == 0) {
          Sleep(kWaitMilliseconds);
          continue;
        }
        if (waiting < take) take = waiting;
      }
      DWORD read = 0;
      if (!ReadFile(m_handle, out, take, &read, nullptr)) return EndOrError();
      got = read;
      return SystemError();
    }
  }

  bool Length(uint64_t& length) const override {
    length = m_length < 0 ? 0 : static_cast<uint64_t>(m_length);
    return m_length >= 0;
  }

 private:
  // A pipe whose writer closed it (or a server that disconnected) has ended; anything
  // else is the system's failure.
  static SystemError EndOrError() {
    const DWORD error = GetLastError();
    const bool end = error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_HANDLE_EOF;
    return end ? SystemError() : SystemErrorOf(error);
  }

  HANDLE m_handle;
  bool m_pipe;
  int64_t m_length;
  const CancelFlag* m_cancel;
};

}  // namespace

SystemError WideFiles::OpenStream(const std::string& path, StreamFrom from, const CancelFlag* cancel,
                                  std::unique_ptr<ReadStream>& stream) {
  stream.reset();
  if (Cancelled(cancel)) return FileError::Cancelled;
  // Shared as the C library shares a file it reads: another program may hold a DAT.
  const HANDLE handle = CreateFileW(ExtendedPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SystemErrorOf(GetLastError());
  const DWORD type = GetFileType(handle);
  const bool pipe = type == FILE_TYPE_PIPE;
  LARGE_INTEGER size = {};
  if (type == FILE_TYPE_DISK && !GetFileSizeEx(handle, &size)) {
    const SystemError error = SystemErrorOf(GetLastError());
    CloseHandle(handle);
    return error;
  }
  if (type != FILE_TYPE_DISK && !(pipe && from == StreamFrom::FileOrPipe)) {
    CloseHandle(handle);
    return FileError::NotRegular;  // a device (CON, NUL), or a pipe not asked for
  }
  stream = std::make_unique<WideStream>(handle, pipe, pipe ? -1 : static_cast<int64_t>(size.QuadPart), cancel);
  return SystemError();
}

}  // namespace romtrim
