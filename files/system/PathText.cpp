/*
 * Turns paths into strings and back, and writes control characters as escapes for showing. A shown
 * path is for reading only: PathOf does not turn escapes back.
 */
#include "files/system/PathText.h"

#include <cstdio>

namespace {

bool Printable(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  // Compared unsigned: where char is signed, a UTF-8 byte such as 0xC3 is negative and would fail
  // the first test.
  return byte >= 0x20 && byte != 0x7F;
}

}  // namespace

std::string PrintablePath(const std::string& text) {
  size_t plain = 0;  // nearly every path is shown as it is: copied whole
  while (plain < text.size() && Printable(text[plain])) ++plain;
  if (plain == text.size()) return text;
  // For a, newline, b, plain is 1: a is copied here, then the loop adds \x0A and b.
  std::string shown = text.substr(0, plain);
  for (const char c : text.substr(plain)) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (Printable(c)) {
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
