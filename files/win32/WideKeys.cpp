#include "files/win32/WideKeys.h"

#include <windows.h>

#include <filesystem>
#include <map>
#include <system_error>
#include <unordered_set>

#include "files/win32/FindHandle.h"
#include "files/win32/WidePath.h"
#include "files/win32/WorkingFile.h"

namespace romtrim {

namespace {

bool IsReservedStem(const std::wstring& upper) {
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices)
    if (upper == device) return true;
  // COM1-COM9, LPT1-LPT9 (and the superscript digits Windows counts too).
  return upper.size() == 4 && (upper.compare(0, 3, L"COM") == 0 || upper.compare(0, 3, L"LPT") == 0) &&
         ((upper[3] >= L'0' && upper[3] <= L'9') || upper[3] == 0xB9 || upper[3] == 0xB2 || upper[3] == 0xB3);
}

// A name the system finds only by its own spelling in some case: no short (8.3) name
// that Wine and Windows also match ("~"), no trailing dot or space the system drops,
// no wildcard, stream or separator, no device name (which is there in every folder).
bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  if (name.back() == L'.' || name.back() == L' ') return false;
  for (const wchar_t c : name)
    if (c < 0x20 || wcschr(L"~*?<>\"|:\\/", c) != nullptr) return false;
  std::wstring stem = UpcasedName(name.substr(0, name.find(L'.')));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  return !IsReservedStem(stem);
}

// The folder's names, each upcased as the file system compares them; false where the
// folder could not be read to its end.
bool ListedNames(const std::wstring& folder, std::unordered_set<std::wstring>& names) {
  std::wstring pattern = ExtendedPath(Utf8Text(folder));
  if (pattern.empty()) return false;
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  const FindHandle search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
  if (search.Get() == INVALID_HANDLE_VALUE) return false;
  do {
    names.insert(UpcasedName(data.cFileName));
  } while (FindNextFileW(search.Get(), &data));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

// Where the last separator of path is (npos: none).
size_t LastSeparatorOf(const std::wstring& path) { return path.find_last_of(L"\\/"); }

}  // namespace

std::vector<FileSystem::PathKey> WidePathKeys(FileSystem& files, const std::vector<std::string>& paths) {
  namespace fs = std::filesystem;
  std::vector<FileSystem::PathKey> keys(paths.size());
  std::vector<bool> keyed(paths.size(), false);
  // The paths of each folder, as spelled before their last separator.
  std::map<std::wstring, std::vector<size_t>> byFolder;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::wstring path = WideText(paths[i]);
    const size_t last = LastSeparatorOf(path);
    if (last == std::wstring::npos || last == 0 || path.compare(0, 4, L"\\\\?\\") == 0 ||
        path.compare(0, 4, L"\\\\.\\") == 0 || !IsPlainName(path.substr(last + 1)))
      continue;
    byFolder[path.substr(0, last + 1)].push_back(i);
  }
  for (const auto& [folder, members] : byFolder) {
    // One name alone is asked as one name: a listing costs as much as one lookup.
    if (members.size() < 2) continue;
    std::unordered_set<std::wstring> names;
    if (!ListedNames(folder, names)) continue;
    // The key its own ask makes of a missing name: its folder's, resolved, with the name.
    // The folder without its closing separator, but for a root ("C:\\", "\\").
    const bool root = folder.size() == 1 || folder[folder.size() - 2] == L':';
    std::error_code error;
    const fs::path base = fs::weakly_canonical(fs::path(root ? folder : folder.substr(0, folder.size() - 1)), error);
    if (error || base.empty()) continue;
    for (const size_t i : members) {
      const std::wstring path = WideText(paths[i]);
      const std::wstring name = path.substr(LastSeparatorOf(path) + 1);
      if (names.count(UpcasedName(name)) != 0) continue;  // there: asked as itself
      keys[i].name = Utf8Text(UpcasedName((base / name).lexically_normal().wstring()));
      keys[i].identified = false;
      keyed[i] = true;
    }
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    if (keyed[i]) continue;
    keys[i].name = files.NameKey(paths[i]);
    SystemError error;
    keys[i].identified = files.Identify(paths[i], keys[i].identity, error) == Answer::Yes;
  }
  return keys;
}

}  // namespace romtrim
