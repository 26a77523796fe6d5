/*
 * Converts paths to and from byte strings, UTF-8 on Windows and native bytes elsewhere, and
 * escapes control bytes for display.
 */
#include "cli/PathText.h"

#include <cstdio>

std::string PrintablePath(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and be escaped
    // too.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    shown += escaped;
  }
  return shown;
}

#ifdef _WIN32

std::string PathText(const std::filesystem::path& path) { return path.u8string(); }
std::filesystem::path PathOf(const std::string& text) { return std::filesystem::u8path(text); }

#else

std::string PathText(const std::filesystem::path& path) { return path.native(); }
std::filesystem::path PathOf(const std::string& text) { return std::filesystem::path(text); }

#endif
