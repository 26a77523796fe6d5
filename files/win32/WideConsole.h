#pragma once
// The command line's text onto stdout or stderr: UTF-8 bytes into a file or a pipe; on
// a console, UTF-16 through WriteConsoleW, since a console shows bytes in its own code
// page. Each answers the system's reason of a failed write: ReaderGone for a pipe whose
// reader closed it (ERROR_NO_DATA, ERROR_BROKEN_PIPE).
#include <cstdio>
#include <string>

#include "core/FileApi.h"

namespace romtrim {

SystemError PutConsoleText(std::FILE* stream, const std::string& text);
// Bytes as they are (an image onto stdout), never converted: a stream in binary mode.
SystemError PutConsoleBytes(std::FILE* stream, const void* bytes, size_t count);
// Flushes what the stream holds; a failure the stream kept (ferror) without a reason
// is the C runtime's EIO.
SystemError FlushConsoleText(std::FILE* stream);

}  // namespace romtrim
