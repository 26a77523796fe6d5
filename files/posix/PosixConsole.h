#pragma once
// The command line's text onto stdout or stderr, as bytes into whatever the stream is
// (a terminal, a file, a pipe). Each answers the system's reason of a failed write:
// ReaderGone for a pipe whose reader closed it (EPIPE).
#include <cstdio>
#include <string>

#include "core/FileApi.h"

namespace romtrim {

SystemError PutConsoleText(std::FILE* stream, const std::string& text);
// Bytes as they are (an image onto stdout), never converted: a stream in binary mode.
SystemError PutConsoleBytes(std::FILE* stream, const void* bytes, size_t count);
// Flushes what the stream holds; a failure the stream kept (ferror) without a reason
// is EIO.
SystemError FlushConsoleText(std::FILE* stream);

}  // namespace romtrim
