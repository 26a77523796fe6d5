#pragma once
// Paths between std::filesystem and the byte strings the file interface takes: bytes
// on POSIX, the ANSI code page on Windows (where std::filesystem holds wide text).
#include <filesystem>
#include <string>

std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathOf(const std::string& text);

// A path (or a text naming one) as a terminal shows it safely: control characters
// are written as \xNN, every other byte is left as it is.
std::string PrintablePath(const std::string& text);
