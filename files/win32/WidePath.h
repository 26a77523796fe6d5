#pragma once
// UTF-8 paths, as the command line holds them, in the UTF-16 the wide Win32 calls
// take. Absolute paths go in the extended form (\\?\), which the system takes up to
// 32767 characters long instead of MAX_PATH.
#include <string>

namespace romtrim {

std::wstring WideText(const std::string& utf8);
std::string Utf8Text(const std::wstring& wide);

// The path made full against the current folder ("." and ".." resolved, "/" made
// "\"), in the extended form: \\?\C:\... or \\?\UNC\server\share\.... A path in that
// form stays as it is; one the system cannot make full is only converted.
std::wstring ExtendedPath(const std::string& utf8);
// The path made full against the current folder by the system (GetFullPathNameW); one
// in the extended form, or one the system cannot make full, stays as it is.
std::wstring FullPath(const std::wstring& path);

// The claims' key for a path in UTF-16 (FileApi's NameKey), as UTF-8: made full, the
// links of its existing folders resolved, its case folded as both back ends compare
// names.
std::string NameKeyOfWide(const std::wstring& path);

}  // namespace romtrim
