#pragma once
// What the reports print, as UTF-8, through the back end's console writer (bytes into a
// file or pipe; on a Windows console, UTF-16, since it shows bytes in its own code page).
#include <cstdio>
#include <string>

#include "core/FileApi.h"

void PutText(std::FILE* stream, const std::string& text);
// Bytes as they are, never converted (an image onto stdout); the back end's failure
// of the write, kept as PutText's are.
romtrim::SystemError PutBytes(std::FILE* stream, const void* bytes, size_t count);
// printf into the stream through PutText.
void PrintText(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// printf onto the end of text (lines made on one thread, printed on another).
void AppendText(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Flushes what went through PutText; the first failure of any write to stream so far,
// as the back end told it (ReaderGone for a reader that went away), none while none.
romtrim::SystemError FlushText(std::FILE* stream);
