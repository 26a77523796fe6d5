#pragma once
// What the reports print, as UTF-8: bytes into a file or pipe; on a Windows console,
// UTF-16 through WriteConsoleW, since a console shows bytes in its own code page.
#include <cstdio>
#include <string>

void PutText(std::FILE* stream, const std::string& text);
// printf into the stream through PutText.
void PrintText(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// printf onto the end of text (lines made on one thread, printed on another).
void AppendText(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Flushes what went through PutText; the first failure of any write to stream so far
// as an errno value (EPIPE for a reader that went away, on Windows too: a closed pipe is
// ERROR_NO_DATA or ERROR_BROKEN_PIPE there), 0 while none.
int FlushText(std::FILE* stream);

// A write to the console behind stream failed. A file or pipe keeps its failures in
// the stream itself (ferror, fflush); a console write passes the stream by.
bool ConsoleWriteFailed(std::FILE* stream);
