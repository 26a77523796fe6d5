#pragma once
// Paths between std::filesystem and the command line's own strings: bytes on POSIX,
// UTF-8 on Windows (where std::filesystem holds UTF-16).
#include <filesystem>
#include <string>

std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathOf(const std::string& text);

// A path (or a text naming one) as a terminal shows it safely: control characters
// are written as \xNN, every other byte is left as it is.
std::string PrintablePath(const std::string& text);
