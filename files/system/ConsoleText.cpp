/*
 * Sends text, formatted lines and raw bytes to the console writer and remembers, for stdout and
 * stderr apart, the first write that failed. PutText and PrintText return nothing, so their
 * failures are learned from FlushText, called after the last write. The record is never cleared:
 * later flushes tell it again.
 */
#include "files/system/ConsoleText.h"

#include <cstdarg>
#include <mutex>

#include "files/Console.h"

using namespace romtrim;

namespace {

// The first failure of a stream's writes, kept: what fails after it follows from it.
struct StreamFailure {
  std::mutex lock;
  SystemError first;
};

StreamFailure g_stdout;
StreamFailure g_stderr;

// Any stream but stderr shares stdout's record.
StreamFailure& FailureOf(std::FILE* stream) { return stream == stderr ? g_stderr : g_stdout; }

void Keep(std::FILE* stream, const SystemError& error) {
  if (!error.Failed()) return;
  StreamFailure& failure = FailureOf(stream);
  std::lock_guard<std::mutex> hold(failure.lock);
  if (!failure.first.Failed()) failure.first = error;
}

}  // namespace

void PutText(std::FILE* stream, const std::string& text) { Keep(stream, PutConsoleText(stream, text)); }

SystemError PutBytes(std::FILE* stream, const void* bytes, size_t count) {
  const SystemError error = PutConsoleBytes(stream, bytes, count);
  Keep(stream, error);
  return error;
}

SystemError FlushText(std::FILE* stream) {
  // The flush's own failure is kept before the record is read, so it is told where no earlier
  // write failed.
  Keep(stream, FlushConsoleText(stream));
  StreamFailure& failure = FailureOf(stream);
  std::lock_guard<std::mutex> hold(failure.lock);
  return failure.first;
}

namespace {

void AppendFormatted(std::string& text, const char* format, va_list args) {
  // Formatted once where the line fits the buffer (nearly every line), twice where not.
  char line[512];
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  // 511 characters fit with their terminator; 512 take the second pass. A negative length
  // (formatting failed) appends nothing.
  if (length > 0 && static_cast<size_t>(length) < sizeof line) {
    text.append(line, static_cast<size_t>(length));
  } else if (length > 0) {
    const size_t at = text.size();
    text.resize(at + static_cast<size_t>(length));
    // The terminator lands on the string's own, just past its size.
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
