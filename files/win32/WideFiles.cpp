#include "files/win32/WideFiles.h"

#include <windows.h>

#include <string>

#include "files/win32/WideFile.h"
#include "files/win32/WideFolder.h"
#include "files/win32/WideKeys.h"
#include "files/win32/WidePath.h"
#include "files/win32/WorkingFile.h"

namespace romtrim {

namespace {

const size_t kExtendedLimit = 32767;
const size_t kNameLimit = 255;

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD share, DWORD creation, DWORD flags = 0) {
  return CreateFileW(ExtendedPath(path).c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL | flags,
                     nullptr);
}

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(ExtendedPath(path).c_str()); }

// A reader lets other readers in (a second verify or check of the image) and keeps
// every writer out; a cut or a write holds the image alone.
HANDLE OpenFor(const std::string& path, OpenMode mode) {
  if (mode == OpenMode::Read) return OpenHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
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

// 0 with the identity (IdentityOfHandle), or the error of the open or of the query.
DWORD IdentityOf(const std::string& path, FileIdentity& identity) {
  const HANDLE file = OpenHandle(path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  const DWORD read = IdentityOfHandle(file, identity);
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

const DWORD kProtection = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// SameFile's answer when a file's identity could not be read (failed: the error).
Answer SameFileWithoutIdentity(DWORD failed, SystemError& error) {
  // A file another program holds gives no identity, yet no trim can write it either:
  // the open that follows fails on it. The paths answer then, as for a missing file.
  if (MeansNothingThere(failed) || failed == ERROR_SHARING_VIOLATION || failed == ERROR_LOCK_VIOLATION)
    return Answer::No;
  error = SystemErrorOf(failed);
  return Answer::CouldNotTell;
}

// Opens without sharing, as a trim does; refused says why not.
bool OpensForReading(const std::string& path, DWORD& refused) {
  const HANDLE file = OpenHandle(path, GENERIC_READ, 0, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    refused = GetLastError();
    return false;
  }
  CloseHandle(file);
  return true;
}

}  // namespace

bool MeansNothingThere(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return true;
    default:
      return false;
  }
}

SystemError SystemErrorOf(unsigned long win32Error) {
  if (win32Error == ERROR_SUCCESS) return SystemError();
  wchar_t text[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, win32Error,
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text / sizeof text[0], nullptr);
  // The system's sentence ends in a full stop and a line break; the report adds its own.
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ' ||
                        text[length - 1] == L'.'))
    --length;
  std::string said = Utf8Text(std::wstring(text, length));
  if (said.empty()) said = "system error " + std::to_string(win32Error);
  return SystemError(FileErrorOf(win32Error), static_cast<int>(win32Error), said);
}

FileError FileErrorOf(unsigned long win32Error) {
  switch (win32Error) {
    case ERROR_SUCCESS:
      return FileError::None;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileError::DiskFull;
    default:
      return FileError::Other;
  }
}

SystemError MoveErrorOf(unsigned long win32Error) {
  SystemError error = SystemErrorOf(win32Error);
  if (win32Error == ERROR_ALREADY_EXISTS || win32Error == ERROR_FILE_EXISTS) error.kind = FileError::Exists;
  return error;
}

std::string FolderBeforeSeparator(const std::string& path, int last) {
  if (last < 0) return HasDrive(path) ? path.substr(0, 2) : std::string(".");
  const bool isRoot = last == 0 || (last == 2 && HasDrive(path));
  return path.substr(0, static_cast<size_t>(isRoot ? last + 1 : last));
}

std::string NameAfterSeparator(const std::string& path, int last) {
  if (last < 0) return HasDrive(path) ? path.substr(2) : path;
  return path.substr(static_cast<size_t>(last) + 1);
}

std::string JoinWithSeparator(const std::string& folder, const std::string& name, bool bare) {
  bare = bare || folder.empty() || (folder.size() == 2 && HasDrive(folder));
  return bare ? folder + name : folder + "\\" + name;
}

SystemError WideFiles::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
  file.reset();
  const HANDLE handle = OpenFor(path, mode);
  if (handle == INVALID_HANDLE_VALUE) return SystemErrorOf(GetLastError());
  auto opened = std::make_unique<WideFile>(handle);
  if (GetFileType(handle) != FILE_TYPE_DISK) return FileError::NotRegular;  // a device or a pipe
  file = std::move(opened);
  return SystemError();
}

SystemError WideFiles::CreateWorking(const std::string& path, uint32_t, std::unique_ptr<File>& file) {
  file.reset();
  HANDLE handle = CreateNew(path);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
    const SystemError stale = RemoveStale(path);
    if (stale.Failed()) return stale;
    handle = CreateNew(path);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD last = GetLastError();
    const DWORD attributes = AttributesOf(path);
    // A folder refuses CREATE_NEW as access denied; a name taken again in between is
    // another trim's, which holds it. A name taken that shows nothing is a dangling
    // link (Wine lists none, yet it is in the creation's way).
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotPlain) != 0) return FileError::NotOurs;
    if (attributes == INVALID_FILE_ATTRIBUTES && last == ERROR_FILE_EXISTS) return FileError::NotOurs;
    return last == ERROR_FILE_EXISTS ? SystemError(FileError::Other) : SystemErrorOf(last);
  }
  // CREATE_NEW without sharing is the lock itself, made with the file in one step: no
  // other trim can open it in between, so there is no name to check again after it.
  file = std::make_unique<WideFile>(handle);
  return SystemError();
}

// The move by handle is made with write-through where the system has no handle rename
// (MoveFileExW): either way the folder's entry is the system's to flush, and no
// MovedNotFlushed is told here.
SystemError WideFiles::Replace(const std::string& from, const std::string& to, bool replaceExisting) {
  return MoveItself(ExtendedPath(from), ExtendedPath(to), replaceExisting);
}

SystemError WideFiles::ReplaceWith(File& file, const std::string& from, const std::string& to, bool replaceExisting,
                                   Answer& moved, SystemError& checked) {
  WideFile* ours = dynamic_cast<WideFile*>(&file);
  if (!ours) return FileSystem::ReplaceWith(file, from, to, replaceExisting, moved, checked);
  return MoveOursItself(ExtendedPath(from), ExtendedPath(to), replaceExisting, ours->Handle(), moved, checked);
}

SystemError WideFiles::Remove(const std::string& path) {
  if (DeleteFileW(ExtendedPath(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return SystemError();
  return SystemErrorOf(GetLastError());
}

namespace {

// The attributes at path: Yes with them, No when nothing is there.
Answer AttributesAt(const std::string& path, DWORD& attributes, SystemError& error) {
  error = SystemError();
  attributes = AttributesOf(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) return Answer::Yes;
  const DWORD last = GetLastError();
  if (MeansNothingThere(last)) return Answer::No;
  error = SystemErrorOf(last);
  return Answer::CouldNotTell;
}

// Whether the attributes at path hold any of mask.
Answer HasAttribute(const std::string& path, DWORD mask, SystemError& error) {
  DWORD attributes = 0;
  const Answer there = AttributesAt(path, attributes, error);
  if (there != Answer::Yes) return there;
  return (attributes & mask) != 0 ? Answer::Yes : Answer::No;
}

}  // namespace

Answer WideFiles::Exists(const std::string& path, SystemError& error) {
  DWORD attributes = 0;
  return AttributesAt(path, attributes, error);
}

Answer WideFiles::IsSpecial(const std::string& path, SystemError& error) {
  return HasAttribute(path, FILE_ATTRIBUTE_DEVICE, error);
}

Answer WideFiles::IsFolder(const std::string& path, SystemError& error) {
  return HasAttribute(path, FILE_ATTRIBUTE_DIRECTORY, error);
}

bool WideFiles::NamesFoldCase() { return true; }

std::string WideFiles::CaseFolded(const std::string& name) { return Utf8Text(UpcasedName(WideText(name))); }

Answer WideFiles::SameFile(const std::string& a, const std::string& b, SystemError& error) {
  error = SystemError();
  if (a == b || SameNameIgnoringCase(ExtendedPath(a), ExtendedPath(b))) return Answer::Yes;
  FileIdentity first;
  FileIdentity second;
  DWORD failed = IdentityOf(a, first);
  if (failed == ERROR_SUCCESS) failed = IdentityOf(b, second);
  // Some file systems give no file index; only the paths can tell there.
  if (failed == ERROR_SUCCESS)
    return first.file != 0 && first.volume == second.volume && first.file == second.file ? Answer::Yes : Answer::No;
  return SameFileWithoutIdentity(failed, error);
}

Answer WideFiles::Look(const std::string& path, PathFacts& facts, SystemError& error) {
  return LookAtWidePath(path, facts, error);
}

SystemError WideFiles::ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  return ListWideFolder(folder, entries);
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

Answer WideFiles::IsHeldOpen(const std::string& path, SystemError& error) {
  error = SystemError();
  DWORD refused = ERROR_SUCCESS;
  if (OpensForReading(path, refused)) return Answer::No;
  if (refused == ERROR_SHARING_VIOLATION) {
    error = SystemErrorOf(refused);  // the system's words for it, for the failure told
    return Answer::Yes;
  }
  // Missing, or refused to us for a reason of its own: no other program holds it, and
  // the open that follows tells that reason.
  if (MeansNothingThere(refused) || refused == ERROR_ACCESS_DENIED) return Answer::No;
  error = SystemErrorOf(refused);
  return Answer::CouldNotTell;
}

Answer WideFiles::IsProtected(const std::string& path, SystemError& error) {
  return HasAttribute(path, kProtection, error);
}

SystemError WideFiles::ClearAttributes(const std::string& path, SavedAttributes& saved) {
  saved = SavedAttributes{};
  SystemError error;
  DWORD former = 0;
  Answer there = AttributesAt(path, former, error);
  if (there != Answer::Yes) return error;
  // Nothing to clear is nothing changed: the probe and the set are for a protected file.
  if ((former & kProtection) == 0) {
    saved.saved = true;
    saved.value = former;
    return SystemError();
  }
  // A link's protection is its target's (Wine reads and sets a Unix link's through it):
  // the name is replaced, the file it leads to keeps its attributes.
  if (NameIsLink(ExtendedPath(path))) return SystemError();
  DWORD refused = ERROR_SUCCESS;
  if (!OpensForReading(path, refused)) return MeansNothingThere(refused) ? SystemError() : SystemErrorOf(refused);
  there = AttributesAt(path, former, error);
  if (there != Answer::Yes) return error;
  saved.saved = true;
  saved.value = former;
  const DWORD cleared = former & ~kProtection;
  if (SetFileAttributesW(ExtendedPath(path).c_str(), cleared != 0 ? cleared : FILE_ATTRIBUTE_NORMAL))
    return SystemError();
  return SystemErrorOf(GetLastError());
}

SystemError WideFiles::RestoreAttributes(const std::string& path, const SavedAttributes& saved) {
  if (!saved.saved || SetFileAttributesW(ExtendedPath(path).c_str(), saved.value)) return SystemError();
  return SystemErrorOf(GetLastError());
}

std::string WideFiles::NameKey(const std::string& path) { return NameKeyOfWide(WideText(path)); }

std::vector<FileSystem::PathKey> WideFiles::PathKeys(const std::vector<std::string>& paths, unsigned) {
  return WidePathKeys(*this, paths);
}

Answer WideFiles::Identify(const std::string& path, FileIdentity& identity, SystemError& error) {
  error = SystemError();
  FileIdentity found;
  const DWORD failed = IdentityOf(path, found);
  if (failed != ERROR_SUCCESS) {
    if (MeansNothingThere(failed)) return Answer::No;
    error = SystemErrorOf(failed);
    return Answer::CouldNotTell;
  }
  if (found.file == 0) return Answer::No;  // the file system keeps no index
  identity = found;
  return Answer::Yes;
}

SystemError WideFiles::MakeFolder(const std::string& path) {
  // Each folder from the top down, past a drive ("C:") or a share's two names; one
  // made by another meanwhile is as good as ours.
  size_t from = 0;
  if (path.size() > 1 && path[1] == ':') from = 2;
  SystemError error;
  if (path.compare(0, 2, "\\\\") == 0 || path.compare(0, 2, "//") == 0) {
    from = path.find_first_of("\\/", 2);
    if (from != std::string::npos) from = path.find_first_of("\\/", from + 1);
    if (from == std::string::npos)
      return IsFolder(path, error) == Answer::Yes ? SystemError() : SystemErrorOf(ERROR_PATH_NOT_FOUND);
  }
  for (size_t end = path.find_first_of("\\/", from + 1);; end = path.find_first_of("\\/", end + 1)) {
    const std::string prefix = path.substr(0, end);
    const char last = prefix.empty() ? '\\' : prefix.back();
    if (prefix.size() > from && last != '\\' && last != '/' &&
        !CreateDirectoryW(ExtendedPath(prefix).c_str(), nullptr)) {
      const DWORD why = GetLastError();
      if (why != ERROR_ALREADY_EXISTS || IsFolder(prefix, error) != Answer::Yes)
        return SystemErrorOf(why == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : why);
    }
    if (end == std::string::npos) return SystemError();
  }
}

SystemError WideFiles::TemporaryFolder(std::string& folder) {
  folder.clear();
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  if (length == 0 || length > MAX_PATH) return SystemErrorOf(length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW);
  folder = Utf8Text(std::wstring(path, length));
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return SystemError();
}

SystemError WideFiles::MakePrivateFolder(const std::string& in, const std::string& prefix, std::string& folder) {
  // In the user's own temporary folder: a name taken is passed over, never entered.
  folder.clear();
  const std::string stem = prefix + std::to_string(GetCurrentProcessId()) + "-";
  for (unsigned n = 0; n < 1000; ++n) {
    const std::string name = Join(in, stem + std::to_string(n));
    if (CreateDirectoryW(ExtendedPath(name).c_str(), nullptr)) {
      folder = name;
      return SystemError();
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return SystemErrorOf(GetLastError());
  }
  return SystemErrorOf(ERROR_ALREADY_EXISTS);
}

SystemError WideFiles::RemoveFolder(const std::string& path) {
  if (RemoveDirectoryW(ExtendedPath(path).c_str())) return SystemError();
  const DWORD why = GetLastError();
  return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? SystemError() : SystemErrorOf(why);
}

Answer WideFiles::CanCreateIn(const std::string&, SystemError& error) {
  error = SystemError();
  return Answer::Yes;
}

}  // namespace romtrim
