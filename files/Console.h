#pragma once
// The command line's text onto stdout or stderr, one interface that each back end
// implements (files/posix/PosixConsole, files/win32/WideConsole): bytes into whatever
// the stream is (a terminal, a file, a pipe); on a Windows console, UTF-16 through
// WriteConsoleW, since a console shows bytes in its own code page. Each answers the
// system's reason of a failed write: ReaderGone for a pipe whose reader closed it
// (EPIPE; ERROR_NO_DATA, ERROR_BROKEN_PIPE).
#include <cstdio>
#include <string>

#include "core/FileApi.h"

namespace romtrim {

SystemError PutConsoleText(std::FILE* stream, const std::string& text);
// Bytes as they are (an image onto stdout), never converted: a stream in binary mode.
SystemError PutConsoleBytes(std::FILE* stream, const void* bytes, size_t count);
// Flushes what the stream holds; a failure the stream kept (ferror) without a reason
// is EIO (the C runtime's, on Windows).
SystemError FlushConsoleText(std::FILE* stream);

}  // namespace romtrim
