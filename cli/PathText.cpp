#include "cli/PathText.h"

#ifdef _WIN32

std::string PathText(const std::filesystem::path& path) { return path.u8string(); }
std::filesystem::path PathOf(const std::string& text) { return std::filesystem::u8path(text); }

#else

std::string PathText(const std::filesystem::path& path) { return path.native(); }
std::filesystem::path PathOf(const std::string& text) { return std::filesystem::path(text); }

#endif
