#include "files/win32/WideFiles.h"

#include <windows.h>

#include "files/win32/WideFile.h"
#include "files/win32/WidePath.h"
#include "files/win32/Win32Files.h"

namespace {

const size_t kExtendedLimit = 32767;
const size_t kNameLimit = 255;

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD share, DWORD creation, DWORD flags = 0) {
  return CreateFileW(ExtendedPath(path).c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL | flags,
                     nullptr);
}

// A stale working file is taken over only when it is a plain file of its own: not a
// link (a reparse point) and not one of several hard links, so no other file's bytes
// are ever written through its name.
HANDLE TakeOverStale(const std::string& path) {
  const HANDLE file = OpenHandle(path, GENERIC_WRITE, FILE_SHARE_DELETE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) return file;
  BY_HANDLE_FILE_INFORMATION info;
  const bool own = GetFileInformationByHandle(file, &info) &&
                   (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && info.nNumberOfLinks == 1;
  if (own && SetEndOfFile(file)) return file;
  CloseHandle(file);
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_HANDLE_VALUE;
}

HANDLE OpenFor(const std::string& path, OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return OpenHandle(path, GENERIC_READ, 0, OPEN_EXISTING);
    case OpenMode::ReadWrite:
      return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    case OpenMode::CreateWorking:
      break;
  }
  // No sharing but a move: a second trim of the same output fails here instead of
  // mixing bytes, and the finished file is moved into place before it is closed.
  const HANDLE created = OpenHandle(path, GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW);
  if (created != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return created;
  return TakeOverStale(path);
}

bool IdentityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file =
      OpenHandle(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool read = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return read;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The index of the last separator, or -1.
int LastSeparator(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return static_cast<int>(i - 1);
  return -1;
}

bool HasDrive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(ExtendedPath(path).c_str()); }

bool OpensForReading(const std::string& path) {
  const HANDLE file = OpenHandle(path, GENERIC_READ, 0, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

std::unique_ptr<File> WideFiles::Open(const std::string& path, OpenMode mode, FileError& error) {
  const HANDLE handle = OpenFor(path, mode);
  if (handle == INVALID_HANDLE_VALUE) {
    error = FileErrorOf(GetLastError());
    return nullptr;
  }
  error = FileError::None;
  return std::unique_ptr<File>(new WideFile(handle));
}

bool WideFiles::Replace(const std::string& from, const std::string& to, FileError& error) {
  if (MoveFileExW(ExtendedPath(from).c_str(), ExtendedPath(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  error = FileErrorOf(GetLastError());
  return false;
}

bool WideFiles::Remove(const std::string& path) {
  return DeleteFileW(ExtendedPath(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool WideFiles::Exists(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool WideFiles::SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  // Some file systems give no file index; only the paths can tell there.
  if (IdentityOf(a, first) && IdentityOf(b, second) && (first.nFileIndexLow | first.nFileIndexHigh) != 0)
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
  return lstrcmpiW(ExtendedPath(a).c_str(), ExtendedPath(b).c_str()) == 0;
}

std::string WideFiles::FolderOf(const std::string& path) {
  const int last = LastSeparator(path);
  if (last < 0) return HasDrive(path) ? path.substr(0, 2) : std::string(".");
  const bool isRoot = last == 0 || (last == 2 && HasDrive(path));
  return path.substr(0, static_cast<size_t>(isRoot ? last + 1 : last));
}

std::string WideFiles::NameOf(const std::string& path) {
  const int last = LastSeparator(path);
  if (last < 0) return HasDrive(path) ? path.substr(2) : path;
  return path.substr(static_cast<size_t>(last) + 1);
}

std::string WideFiles::Join(const std::string& folder, const std::string& name) {
  const bool bare = folder.empty() || IsSeparator(folder.back()) || (folder.size() == 2 && HasDrive(folder));
  return bare ? folder + name : folder + "\\" + name;
}

bool WideFiles::PathFits(const std::string& path) {
  const std::wstring full = ExtendedPath(path);
  if (full.size() >= kExtendedLimit) return false;
  size_t nameStart = 0;
  for (size_t i = 0; i <= full.size(); ++i) {
    if (i < full.size() && full[i] != L'\\') continue;
    if (i - nameStart > kNameLimit) return false;
    nameStart = i + 1;
  }
  return true;
}

bool WideFiles::IsHeldOpen(const std::string& path) {
  if (OpensForReading(path)) return false;
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool WideFiles::IsProtected(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  const DWORD protectedMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & protectedMask) != 0;
}

void WideFiles::ClearAttributes(const std::string& path, SavedAttributes& saved) {
  saved = SavedAttributes{};
  if (!OpensForReading(path)) return;
  const DWORD former = AttributesOf(path);
  if (former == INVALID_FILE_ATTRIBUTES) return;
  saved.saved = true;
  saved.value = former;
  SetFileAttributesW(ExtendedPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

void WideFiles::RestoreAttributes(const std::string& path, const SavedAttributes& saved) {
  if (saved.saved) SetFileAttributesW(ExtendedPath(path).c_str(), saved.value);
}
