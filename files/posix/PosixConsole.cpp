#include <cerrno>

#include "files/Console.h"
#include "files/posix/PosixFiles.h"

namespace romtrim {

namespace {

// errno as a write's failure, taken at once (a later call may change it): none told
// is EIO, as the stream knows only that it failed.
SystemError WriteFailure(int error) {
  SystemError failure = SystemErrorOfErrno(error != 0 ? error : EIO);
  if (error == EPIPE) failure.kind = FileError::ReaderGone;
  return failure;
}

}  // namespace

SystemError PutConsoleText(std::FILE* stream, const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) return WriteFailure(errno);
  return SystemError();
}

SystemError PutConsoleBytes(std::FILE* stream, const void* bytes, size_t count) {
  errno = 0;
  if (std::fwrite(bytes, 1, count, stream) != count) return WriteFailure(errno);
  return SystemError();
}

SystemError FlushConsoleText(std::FILE* stream) {
  errno = 0;
  if (std::fflush(stream) != 0) return WriteFailure(errno);
  if (std::ferror(stream)) return WriteFailure(EIO);
  return SystemError();
}

}  // namespace romtrim
