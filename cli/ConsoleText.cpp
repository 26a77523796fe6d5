#include "cli/ConsoleText.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "files/win32/WidePath.h"

using namespace romtrim;

namespace {

std::atomic<bool> g_stdoutFailed{false};
std::atomic<bool> g_stderrFailed{false};

std::atomic<bool>& FailedFlag(std::FILE* stream) { return stream == stderr ? g_stderrFailed : g_stdoutFailed; }

// The console the stream writes to, or nullptr for a file or pipe.
HANDLE ConsoleOf(std::FILE* stream) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

bool PutOnConsole(std::FILE* stream, const std::string& text) {
  const HANDLE console = ConsoleOf(stream);
  if (console == nullptr) return false;
  std::fflush(stream);  // what went through the stream before stays before
  const std::wstring wide = WideText(text);
  for (size_t done = 0; done < wide.size();) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(wide.size() - done < 16384 ? wide.size() - done : 16384);
    if (!WriteConsoleW(console, wide.data() + done, want, &put, nullptr) || put == 0) {
      FailedFlag(stream) = true;
      break;
    }
    done += put;
  }
  return true;
}

}  // namespace

bool ConsoleWriteFailed(std::FILE* stream) { return FailedFlag(stream); }

namespace {

// The C runtime gives a closed pipe as EINVAL (ERROR_NO_DATA has no errno of its own)
// or EPIPE; the system's own code tells.
int WriteErrno(int error) {
  const DWORD last = GetLastError();
  return last == ERROR_NO_DATA || last == ERROR_BROKEN_PIPE ? EPIPE : error;
}

}  // namespace

#else

namespace {

bool PutOnConsole(std::FILE*, const std::string&) { return false; }

}  // namespace

bool ConsoleWriteFailed(std::FILE*) { return false; }

int WriteErrno(int error) { return error; }

#endif

namespace {

std::atomic<int> g_stdoutError{0};
std::atomic<int> g_stderrError{0};

std::atomic<int>& ErrorOf(std::FILE* stream) { return stream == stderr ? g_stderrError : g_stdoutError; }

// Keeps the first failure, taken at once: a later call may change errno.
void Failed(std::FILE* stream, int error) {
  int none = 0;
  ErrorOf(stream).compare_exchange_strong(none, error != 0 ? error : EIO);
}

}  // namespace

void PutText(std::FILE* stream, const std::string& text) {
  if (PutOnConsole(stream, text)) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) Failed(stream, WriteErrno(errno));
}

int FlushText(std::FILE* stream) {
  errno = 0;
  if (std::fflush(stream) != 0) Failed(stream, WriteErrno(errno));
  if (std::ferror(stream) || ConsoleWriteFailed(stream)) Failed(stream, EIO);
  return ErrorOf(stream);
}

namespace {

void AppendFormatted(std::string& text, const char* format, va_list args) {
  // Formatted once where the line fits the buffer (nearly every line), twice where not.
  char line[512];
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  if (length > 0 && static_cast<size_t>(length) < sizeof line) {
    text.append(line, static_cast<size_t>(length));
  } else if (length > 0) {
    const size_t at = text.size();
    text.resize(at + static_cast<size_t>(length));
    std::vsnprintf(&text[at], static_cast<size_t>(length) + 1, format, again);
  }
  va_end(again);
}

}  // namespace

void PrintText(std::FILE* stream, const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  AppendFormatted(text, format, args);
  va_end(args);
  PutText(stream, text);
}

void AppendText(std::string& text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatted(text, format, args);
  va_end(args);
}
