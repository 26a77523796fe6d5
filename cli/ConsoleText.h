#pragma once
// What the reports print, as UTF-8: bytes into a file or pipe; on a Windows console,
// UTF-16 through WriteConsoleW, since a console shows bytes in its own code page.
#include <cstdio>
#include <string>

void PutText(std::FILE* stream, const std::string& text);
// printf into the stream through PutText.
void PrintText(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A write to the console behind stream failed. A file or pipe keeps its failures in
// the stream itself (ferror, fflush); a console write passes the stream by.
bool ConsoleWriteFailed(std::FILE* stream);
