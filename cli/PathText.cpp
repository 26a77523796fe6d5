#include "cli/PathText.h"

#include <cstdio>

std::string PrintablePath(const std::string& text) {
  std::string shown;
  for (const char c : text) {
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
#include <windows.h>

std::string PathText(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  const int count =
      WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (count > 0)
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), &text[0], count, nullptr, nullptr);
  return text;
}

std::filesystem::path PathOf(const std::string& text) {
  const int count = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &wide[0], count);
  return std::filesystem::path(wide);
}

#else

std::string PathText(const std::filesystem::path& path) { return path.native(); }
std::filesystem::path PathOf(const std::string& text) { return std::filesystem::path(text); }

#endif
