#pragma once
// Paths between std::filesystem and the byte strings the file interface takes: bytes
// on POSIX, the ANSI code page on Windows (where std::filesystem holds wide text).
#include <filesystem>
#include <string>

std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathOf(const std::string& text);
