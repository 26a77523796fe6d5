/*
 * Converts paths between UTF-8 and UTF-16 and brings them to the one form their use needs.
 * ExtendedPath runs WideText, then FullPath, then picks a prefix; NameKeyOfWide resolves and
 * upcases a path and ends in Utf8Text. A text that is empty or cannot be converted comes out
 * empty.
 */
#include "files/win32/WidePath.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "files/win32/WorkingFile.h"

namespace romtrim {

namespace {

const wchar_t kExtended[] = L"\\\\?\\";
const wchar_t kDevice[] = L"\\\\.\\";

bool StartsWith(const std::wstring& text, const wchar_t* start) { return text.compare(0, wcslen(start), start) == 0; }

}  // namespace

std::wstring FullPath(const std::wstring& path) {
  if (StartsWith(path, kExtended)) return path;
  const DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::wstring full(need, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), need, &full[0], nullptr);
  // The first call's count includes the closing null, the second's does not: C:\a gives 5, then 4.
  // A second result of 5 or more means the path outgrew the buffer in between, so the given path
  // is returned.
  if (length == 0 || length >= need) return path;
  full.resize(length);
  return full;
}

std::wstring WideText(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &wide[0], count);
  return wide;
}

std::string Utf8Text(const std::wstring& wide) {
  const int size = static_cast<int>(wide.size());
  const int count = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (count > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &utf8[0], count, nullptr, nullptr);
  return utf8;
}

std::wstring ExtendedPath(const std::string& utf8) {
  const std::wstring wide = WideText(utf8);
  if (wide.empty() || StartsWith(wide, kExtended)) return wide;
  const std::wstring full = FullPath(wide);
  if (StartsWith(full, kDevice)) return full;
  // \\server\share\a loses its first two characters and becomes \\?\UNC\server\share\a.
  if (StartsWith(full, L"\\\\")) return std::wstring(kExtended) + L"UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return kExtended + full;
  return full;
}

std::string NameKeyOfWide(const std::wstring& path) {
  std::error_code error;
  std::filesystem::path normal = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
  // Where the links cannot be resolved, the key rests on the full path as spelled.
  if (error) normal = std::filesystem::absolute(std::filesystem::path(path), error).lexically_normal();
  return Utf8Text(UpcasedName(normal.wstring()));  // as the file system compares names
}

}  // namespace romtrim
