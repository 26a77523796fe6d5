#include "files/win32/WideFiles.h"

#include <windows.h>

#include "files/win32/WideFile.h"
#include "files/win32/WidePath.h"
#include "files/win32/Win32Files.h"
#include "files/win32/WorkingFile.h"

namespace {

const size_t kExtendedLimit = 32767;
const size_t kNameLimit = 255;

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD share, DWORD creation, DWORD flags = 0) {
  return CreateFileW(ExtendedPath(path).c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL | flags,
                     nullptr);
}

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(ExtendedPath(path).c_str()); }

HANDLE OpenFor(const std::string& path, OpenMode mode) {
  const DWORD access = mode == OpenMode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  return OpenHandle(path, access, 0, OPEN_EXISTING);
}

// No sharing but a move: a second trim of the same output fails here instead of
// mixing bytes, and the finished file is moved into place before it is closed.
HANDLE CreateNew(const std::string& path) { return OpenHandle(path, GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW); }

const DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A folder or reparse point is told by its attributes alone; anything else must prove
// itself ours before it is removed.
SystemError RemoveStale(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotPlain) != 0) return FileError::NotOurs;
  return RemoveStaleWorking(ExtendedPath(path));
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// 0 with the identity, or the error of the open or of the query.
DWORD IdentityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file = OpenHandle(path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  const DWORD read = GetFileInformationByHandle(file, &info) != 0 ? ERROR_SUCCESS : GetLastError();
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

bool OpensForReading(const std::string& path) {
  const HANDLE file = OpenHandle(path, GENERIC_READ, 0, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

std::unique_ptr<File> WideFiles::Open(const std::string& path, OpenMode mode, SystemError& error) {
  const HANDLE handle = OpenFor(path, mode);
  if (handle == INVALID_HANDLE_VALUE) {
    error = SystemErrorOf(GetLastError());
    return nullptr;
  }
  auto file = std::make_unique<WideFile>(handle);
  if (GetFileType(handle) != FILE_TYPE_DISK) {  // a device or a pipe
    error = FileError::NotRegular;
    return nullptr;
  }
  error = SystemError();
  return file;
}

std::unique_ptr<File> WideFiles::CreateWorking(const std::string& path, uint32_t, SystemError& error) {
  HANDLE handle = CreateNew(path);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
    error = RemoveStale(path);
    if (error != FileError::None) return nullptr;
    handle = CreateNew(path);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD last = GetLastError();
    const DWORD attributes = AttributesOf(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotPlain) != 0)
      error = FileError::NotOurs;  // a folder refuses CREATE_NEW as access denied
    else
      error = last == ERROR_FILE_EXISTS ? SystemError(FileError::InUse) : SystemErrorOf(last);
    return nullptr;
  }
  // CREATE_NEW without sharing is the lock itself, made with the file in one step: no
  // other trim can open it in between, so there is no name to check again after it.
  error = SystemError();
  return std::make_unique<WideFile>(handle);
}

bool WideFiles::Replace(const std::string& from, const std::string& to, bool replaceExisting, SystemError& error) {
  error = MoveItself(ExtendedPath(from), ExtendedPath(to), replaceExisting);
  return error == FileError::None;
}

bool WideFiles::Remove(const std::string& path) {
  return DeleteFileW(ExtendedPath(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

Answer WideFiles::Exists(const std::string& path, SystemError& error) {
  error = SystemError();
  if (AttributesOf(path) != INVALID_FILE_ATTRIBUTES) return Answer::Yes;
  const DWORD last = GetLastError();
  if (MeansNothingThere(last)) return Answer::No;
  error = SystemErrorOf(last);
  return Answer::CouldNotTell;
}

bool WideFiles::IsSpecial(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DEVICE) != 0;
}

bool WideFiles::NamesFoldCase() { return true; }

std::string WideFiles::CaseFolded(const std::string& name) { return Utf8Text(UpcasedName(WideText(name))); }

Answer WideFiles::SameFile(const std::string& a, const std::string& b, SystemError& error) {
  error = SystemError();
  if (a == b || SameNameIgnoringCase(ExtendedPath(a), ExtendedPath(b))) return Answer::Yes;
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  DWORD failed = IdentityOf(a, first);
  if (failed == ERROR_SUCCESS) failed = IdentityOf(b, second);
  // Some file systems give no file index; only the paths can tell there.
  if (failed == ERROR_SUCCESS)
    return (first.nFileIndexLow | first.nFileIndexHigh) != 0 && SameIdentity(first, second) ? Answer::Yes : Answer::No;
  return SameFileWithoutIdentity(failed, error);
}

std::string WideFiles::FolderOf(const std::string& path) { return FolderBeforeSeparator(path, LastSeparator(path)); }

std::string WideFiles::NameOf(const std::string& path) { return NameAfterSeparator(path, LastSeparator(path)); }

std::string WideFiles::Join(const std::string& folder, const std::string& name) {
  return JoinWithSeparator(folder, name, !folder.empty() && IsSeparator(folder.back()));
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

std::string WideFiles::NameKey(const std::string& path) { return NameKeyOfWide(WideText(path)); }

bool WideFiles::Identify(const std::string& path, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (IdentityOf(path, info) != ERROR_SUCCESS || (info.nFileIndexLow | info.nFileIndexHigh) == 0) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool WideFiles::IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(ExtendedPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WideFiles::MakeFolder(const std::string& path, SystemError& error) {
  error = SystemError();
  // Each folder from the top down, past a drive ("C:") or a share's two names; one
  // made by another meanwhile is as good as ours.
  size_t from = 0;
  if (path.size() > 1 && path[1] == ':') from = 2;
  if (path.compare(0, 2, "\\\\") == 0 || path.compare(0, 2, "//") == 0) {
    from = path.find_first_of("\\/", 2);
    if (from != std::string::npos) from = path.find_first_of("\\/", from + 1);
    if (from == std::string::npos) return IsFolder(path);
  }
  for (size_t end = path.find_first_of("\\/", from + 1);; end = path.find_first_of("\\/", end + 1)) {
    const std::string prefix = path.substr(0, end);
    const char last = prefix.empty() ? '\\' : prefix.back();
    if (prefix.size() > from && last != '\\' && last != '/' &&
        !CreateDirectoryW(ExtendedPath(prefix).c_str(), nullptr)) {
      const DWORD why = GetLastError();
      if (why != ERROR_ALREADY_EXISTS || !IsFolder(prefix)) {
        error = SystemErrorOf(why == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : why);
        return false;
      }
    }
    if (end == std::string::npos) return true;
  }
}

Answer WideFiles::CanCreateIn(const std::string&, SystemError& error) {
  error = SystemError();
  return Answer::Yes;
}
