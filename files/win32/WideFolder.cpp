/*
 * Turns a UTF-8 path into its extended form and asks the system either about that one path or
 * about everything in that folder. The two calls share no state, and each reads the last error
 * right after the call that failed. A listing appends to the caller's vector and does not clear it
 * first.
 */
#include "files/win32/WideFolder.h"

#include <windows.h>

#include "files/win32/FindHandle.h"
#include "files/win32/WideFiles.h"
#include "files/win32/WidePath.h"
#include "files/win32/WorkingFile.h"

namespace romtrim {

namespace {

bool IsDots(const wchar_t* name) { return lstrcmpW(name, L".") == 0 || lstrcmpW(name, L"..") == 0; }

}  // namespace

Answer LookAtWidePath(const std::string& path, PathFacts& facts, SystemError& error) {
  error = SystemError();
  facts = PathFacts{};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(ExtendedPath(path).c_str(), GetFileExInfoStandard, &data)) {
    facts.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The two 32-bit halves make one size: high 1 and low 5 give 4294967301. A folder's size stays
    // at its default.
    if (!facts.isFolder) facts.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return Answer::Yes;
  }
  const DWORD last = GetLastError();
  if (last == ERROR_FILE_NOT_FOUND || last == ERROR_PATH_NOT_FOUND || last == ERROR_INVALID_NAME) return Answer::No;
  error = SystemErrorOf(last);
  return Answer::CouldNotTell;
}

SystemError ListWideFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  std::wstring pattern = ExtendedPath(folder);
  // Without the separator, "C:\a" would become "C:\a*" and match its siblings instead of its
  // contents.
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  WIN32_FIND_DATAW data;
  const FindHandle find(FindFirstFileW((pattern + L"*").c_str(), &data));
  if (find.Get() == INVALID_HANDLE_VALUE) {
    const DWORD last = GetLastError();
    return last == ERROR_FILE_NOT_FOUND ? SystemError() : SystemErrorOf(last);  // an empty root
  }
  // A Unix link to a file shows no reparse point under Wine: each file's handle tells
  // whether its name is its own (one open per file, against the folder resolved once).
  std::wstring resolved;
  const bool folderResolved = ResolvedFolderName(pattern, resolved);
  do {
    if (IsDots(data.cFileName)) continue;
    FolderEntry entry;
    entry.name = Utf8Text(data.cFileName);
    entry.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry.isFile = !entry.isFolder;
    // Where the folder could not be resolved there is nothing to compare with, so a file keeps the
    // answer its attributes gave.
    if (!entry.isLink && entry.isFile && folderResolved)
      entry.isLink = NameLeadsElsewhere(pattern + data.cFileName, resolved);
    entries.push_back(entry);
  } while (FindNextFileW(find.Get(), &data));
  // A listing that breaks off midway returns the error, with the entries found so far left in the
  // vector.
  const DWORD last = GetLastError();
  return last == ERROR_NO_MORE_FILES ? SystemError() : SystemErrorOf(last);
}

}  // namespace romtrim
