/*
 * Carries out the file interface on ANSI paths, through CFile for open files and the ANSI Win32
 * calls for names. Paths are widened where names are compared or where the working-file code takes
 * over. An output goes from CreateWorking, which makes it and holds it unshared, through the
 * writes of Win32File to Replace, which moves it to its final name while it may still be open.
 * Failures pass through SystemErrorOf, or get a FileError directly where the system's code would
 * mislead. Win32Files keeps no state between calls.
 */
#include "files/win32/Win32Files.h"

#include <windows.h>

#include "afx/AfxFile.h"
#include "files/win32/WidePath.h"
#include "files/win32/WorkingFile.h"

namespace {

// The ANSI path in UTF-16, as the system reads it.
std::wstring WideAnsi(const std::string& text) {
  const int size = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), size, &wide[0], count);
  return wide;
}

// One open file. Open and CreateWorking open its CFile through Handle() before they hand the
// object out as a File.
class Win32File : public File {
 public:
  CFile& Handle() { return m_file; }
  bool GetLength(uint64_t& length) override {
    // Read into a local first, so that a failed query leaves the caller's length as it was.
    ULONGLONG value = 0;
    if (!m_file.GetLength(value)) return false;
    length = value;
    return true;
  }
  uint32_t Permissions() override { return NEW_FILE_PERMISSIONS; }
  bool ReadAt(uint64_t offset, void* out, uint32_t count) override { return m_file.ReadAt(offset, out, count); }
  bool WriteAt(uint64_t offset, const void* data, uint32_t count) override {
    // Write works at the file position, so a failed Seek must stop it or the data would land at
    // the old place. The offset must stay below 2^63, where the cast would turn negative.
    return m_file.Seek(static_cast<LONGLONG>(offset), CFile::begin) && m_file.Write(data, count);
  }
  bool SetLength(uint64_t length) override { return m_file.SetLength(length); }
  bool Flush() override { return m_file.Flush(); }
  bool Close() override { return m_file.Close(); }
  // Windows keeps no permission bits of this kind: a new output takes its folder's.
  bool SetPermissions(uint32_t) override { return true; }
  Answer IsAt(const std::string& path, SystemError& error) override {
    return IsFileAt(m_file.Handle(), WideAnsi(path), error);
  }
  SystemError LastError() const override { return SystemErrorOf(m_file.LastError()); }

 private:
  CFile m_file;
};

UINT FlagsFor(OpenMode mode) { return mode == OpenMode::Read ? CFile::modeRead : CFile::modeReadWrite; }

// No sharing but a move: a second trim of the same output fails here instead of
// mixing bytes, and the finished file is moved into place before it is closed.
bool CreateNew(CFile& file, const std::string& path) {
  return file.Open(path.c_str(), CFile::modeCreateNew | CFile::modeWrite | CFile::shareDelete);
}

// The kinds of name that are refused as a working file, in RemoveStale and again in CreateWorking.
const DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

std::string AnsiText(const std::wstring& wide) {
  const int size = static_cast<int>(wide.size());
  const int count = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (count > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), size, &text[0], count, nullptr, nullptr);
  return text;
}

// A folder or reparse point is told by its attributes alone; anything else must prove
// itself ours before it is removed.
SystemError RemoveStale(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out before the mask is tested;
  // a missing file would otherwise pass for a folder. The other attribute tests here do the same.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotPlain) != 0) return FileError::NotOurs;
  return RemoveStaleWorking(WideAnsi(path));
}

// 0 with the identity, or the error of the open or of the query.
DWORD IdentityOf(const std::string& path, CFileIdentity& identity) {
  CFile file;
  // A failure that left no error code becomes ERROR_GEN_FAILURE, since 0 would tell the caller
  // that identity is filled in.
  if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone) || !file.GetIdentity(identity))
    return file.LastError() != ERROR_SUCCESS ? file.LastError() : ERROR_GEN_FAILURE;
  return ERROR_SUCCESS;
}

// Compares spellings without opening either file, so it works for missing files too. With C:\roms
// as the current folder, a.gba and C:\ROMS\A.GBA match.
bool SameFullPath(const std::string& a, const std::string& b) {
  char fullA[MAX_PATH] = {};
  char fullB[MAX_PATH] = {};
  const DWORD lengthA = GetFullPathNameA(a.c_str(), MAX_PATH, fullA, nullptr);
  const DWORD lengthB = GetFullPathNameA(b.c_str(), MAX_PATH, fullB, nullptr);
  // A result of MAX_PATH or more is the size needed, not a length written. Both paths are then
  // compared as given, so that a full one is not set against a relative one.
  if (lengthA == 0 || lengthA >= MAX_PATH || lengthB == 0 || lengthB >= MAX_PATH)
    return SameNameIgnoringCase(WideAnsi(a), WideAnsi(b));
  return SameNameIgnoringCase(WideAnsi(fullA), WideAnsi(fullB));
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The byte index of the last real separator, or -1.
int LastSeparator(const std::string& path) {
  int last = -1;
  for (size_t i = 0; i < path.size(); ++i) {
    // In code page 932 the bytes 0x95 0x5C are one character. Skipping the pair at its lead byte
    // keeps 0x5C from counting as a backslash.
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size())
      ++i;
    else if (IsSeparator(path[i]))
      last = static_cast<int>(i);
  }
  return last;
}

bool HasDrive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

// IsProtected tests the same three bits with a mask of its own; a change to one belongs in the
// other.
const DWORD kProtection = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The attributes alone: a round trip through the file status would cut the file's
// times to whole seconds.
void ClearProtection(const char* path, DWORD former) {
  const DWORD cleared = former & ~kProtection;
  // Read-only with archive (0x21) leaves 0x20. Read-only alone leaves 0, and FILE_ATTRIBUTE_NORMAL
  // is how Win32 states that no other attribute is set.
  SetFileAttributesA(path, cleared != 0 ? cleared : FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

// Callers answer No for these errors and CouldNotTell for the rest, apart from the held files that
// SameFileWithoutIdentity adds. Access denied is left out because something may well be there.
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
  char text[512] = {};
  // Some system messages hold inserts such as %1. No arguments are passed, so they must be left
  // unexpanded.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, win32Error,
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  // The system's sentence ends in a full stop and a line break; the report adds its own.
  while (length > 0 &&
         (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ' || text[length - 1] == '.'))
    --length;
  std::string said(text, length);
  // Reached when the system has no text for the code or trimming left nothing: 1234 then reads
  // "system error 1234".
  if (said.empty()) said = "system error " + std::to_string(win32Error);
  return SystemError(FileErrorOf(win32Error), static_cast<int>(win32Error), said);
}

// The codes for a name already taken end as Other here; MoveErrorOf and CreateWorking, which know
// what they mean in their place, tell them themselves.
FileError FileErrorOf(unsigned long win32Error) {
  switch (win32Error) {
    case ERROR_SUCCESS:
      return FileError::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileError::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return FileError::Denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileError::InUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileError::DiskFull;
    case ERROR_FILENAME_EXCED_RANGE:
      return FileError::TooLong;
    default:
      return FileError::Other;
  }
}

std::unique_ptr<File> Win32Files::Open(const std::string& path, OpenMode mode, SystemError& error) {
  auto file = std::make_unique<Win32File>();
  if (!file->Handle().Open(path.c_str(), FlagsFor(mode))) {
    error = SystemErrorOf(file->Handle().LastError());
    return nullptr;
  }
  if (GetFileType(file->Handle().Handle()) != FILE_TYPE_DISK) {  // a device or a pipe
    error = FileError::NotRegular;
    return nullptr;
  }
  error = SystemError();
  return file;
}

// Creates, and where the name is taken removes a stale file and creates once more. A second
// ERROR_FILE_EXISTS means another program made the name in between, which is told as InUse rather
// than tried again.
std::unique_ptr<File> Win32Files::CreateWorking(const std::string& path, uint32_t, SystemError& error) {
  auto file = std::make_unique<Win32File>();
  bool made = CreateNew(file->Handle(), path);
  if (!made && file->Handle().LastError() == ERROR_FILE_EXISTS) {
    error = RemoveStale(path);
    if (error != FileError::None) return nullptr;
    made = CreateNew(file->Handle(), path);
  }
  if (!made) {
    const DWORD last = file->Handle().LastError();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotPlain) != 0)
      error = FileError::NotOurs;  // a folder refuses CREATE_NEW as access denied
    else
      error = last == ERROR_FILE_EXISTS ? SystemError(FileError::InUse) : SystemErrorOf(last);
    return nullptr;
  }
  // CREATE_NEW without sharing is the lock itself, made with the file in one step: no
  // other trim can open it in between, so there is no name to check again after it.
  error = SystemError();
  return file;
}

// Where the system can rename by handle, a source that is a folder, a reparse point or a name
// resolving elsewhere is refused as NotOurs and nothing moves.
bool Win32Files::Replace(const std::string& from, const std::string& to, bool replaceExisting, SystemError& error) {
  error = MoveItself(WideAnsi(from), WideAnsi(to), replaceExisting);
  return error == FileError::None;
}

SystemError MoveErrorOf(unsigned long win32Error) {
  SystemError error = SystemErrorOf(win32Error);
  // Just the kind is replaced; the system's code and text stay for the report.
  if (win32Error == ERROR_ALREADY_EXISTS || win32Error == ERROR_FILE_EXISTS) error.kind = FileError::Exists;
  return error;
}

bool Win32Files::Remove(const std::string& path) {
  // A file already gone counts as removed, but a missing folder on the way (ERROR_PATH_NOT_FOUND)
  // does not.
  return DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

Answer Win32Files::Exists(const std::string& path, SystemError& error) {
  error = SystemError();
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return Answer::Yes;
  const DWORD last = GetLastError();
  if (MeansNothingThere(last)) return Answer::No;
  error = SystemErrorOf(last);
  return Answer::CouldNotTell;
}

bool Win32Files::IsSpecial(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DEVICE) != 0;
}

bool Win32Files::NamesFoldCase() { return true; }

// Folded in UTF-16 because upcasing single bytes could change a trail byte such as 0x61 and so
// make another character.
std::string Win32Files::CaseFolded(const std::string& name) { return AnsiText(UpcasedName(WideAnsi(name))); }

Answer Win32Files::SameFile(const std::string& a, const std::string& b, SystemError& error) {
  error = SystemError();
  // The spellings go first: they need no open, so one path given twice is the same file even if it
  // is missing or held. The identities then find one file under two names, such as hard links.
  if (a == b || SameFullPath(a, b)) return Answer::Yes;
  CFileIdentity first;
  CFileIdentity second;
  DWORD failed = IdentityOf(a, first);
  // The second file is opened only if the first gave its identity, so failed holds the first error
  // met.
  if (failed == ERROR_SUCCESS) failed = IdentityOf(b, second);
  // Some file systems give no file index; only the paths can tell there.
  if (failed == ERROR_SUCCESS)
    return (first.indexLow | first.indexHigh) == 0 || !(first == second) ? Answer::No : Answer::Yes;
  return SameFileWithoutIdentity(failed, error);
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
  // C: joined with a.gba must stay C:a.gba; a backslash would lead to the drive's root instead of
  // its current folder.
  bare = bare || folder.empty() || (folder.size() == 2 && HasDrive(folder));
  return bare ? folder + name : folder + "\\" + name;
}

Answer SameFileWithoutIdentity(unsigned long failed, SystemError& error) {
  // A file another program holds gives no identity, yet no trim can write it either:
  // the open that follows fails on it. The paths answer then, as for a missing file.
  if (MeansNothingThere(failed) || failed == ERROR_SHARING_VIOLATION || failed == ERROR_LOCK_VIOLATION)
    return Answer::No;
  error = SystemErrorOf(failed);
  return Answer::CouldNotTell;
}

std::string Win32Files::FolderOf(const std::string& path) { return FolderBeforeSeparator(path, LastSeparator(path)); }

std::string Win32Files::NameOf(const std::string& path) { return NameAfterSeparator(path, LastSeparator(path)); }

std::string Win32Files::Join(const std::string& folder, const std::string& name) {
  // A folder whose last character merely has the trail byte 0x5C still gets a separator, as
  // LastSeparator skips that byte.
  return JoinWithSeparator(folder, name,
                           !folder.empty() && LastSeparator(folder) == static_cast<int>(folder.size()) - 1);
}

// MAX_PATH (260) counts the closing null, so 259 bytes is the longest path that fits.
bool Win32Files::PathFits(const std::string& path) { return path.size() < MAX_PATH; }

bool Win32Files::IsHeldOpen(const std::string& path) {
  CFile probe;
  if (probe.Open(path.c_str(), CFile::modeRead)) return false;
  // Any other refusal, such as a missing file or denied access, does not count as held.
  return probe.LastError() == ERROR_SHARING_VIOLATION;
}

bool Win32Files::IsProtected(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  const DWORD protectedMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & protectedMask) != 0;
}

void Win32Files::ClearAttributes(const std::string& path, SavedAttributes& saved) {
  // Reset first and marked once the former attributes are known, since RestoreAttributes acts on
  // the mark alone.
  saved = SavedAttributes{};
  CFile probe;
  if (!probe.Open(path.c_str(), CFile::modeRead)) return;
  probe.Close();
  const DWORD former = GetFileAttributesA(path.c_str());
  if (former == INVALID_FILE_ATTRIBUTES) return;
  saved.saved = true;
  saved.value = former;
  ClearProtection(path.c_str(), former);
}

void Win32Files::RestoreAttributes(const std::string& path, const SavedAttributes& saved) {
  // Sets the whole former value, so attributes changed since ClearAttributes are overwritten.
  if (saved.saved) SetFileAttributesA(path.c_str(), saved.value);
}

std::string Win32Files::NameKey(const std::string& path) {
  const int size = static_cast<int>(path.size());
  const int count = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) MultiByteToWideChar(CP_ACP, 0, path.data(), size, &wide[0], count);
  // The key comes back in UTF-8, not the ANSI code page: it is for comparing, not for opening a
  // file here.
  return NameKeyOfWide(wide);
}

bool Win32Files::Identify(const std::string& path, FileIdentity& identity) {
  CFileIdentity found;
  // An index of zero in both halves counts as none, as in SameFile; identity is then left
  // untouched.
  if (IdentityOf(path, found) != ERROR_SUCCESS || (found.indexLow | found.indexHigh) == 0) return false;
  identity.volume = found.volume;
  identity.file = (static_cast<uint64_t>(found.indexHigh) << 32) | found.indexLow;
  return true;
}

bool Win32Files::IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32Files::MakeFolder(const std::string& path, SystemError& error) {
  error = SystemError();
  // Each folder from the top down, past a drive ("C:") or a share's two names; one
  // made by another meanwhile is as good as ours.
  size_t from = 0;
  if (path.size() > 1 && path[1] == ':') from = 2;
  if (path.compare(0, 2, "\\\\") == 0 || path.compare(0, 2, "//") == 0) {
    // For \\server\share\a the two searches stop at 8 and 14, so the first folder made is the one
    // below the share. Without a separator after the share there is nothing to create.
    from = path.find_first_of("\\/", 2);
    if (from != std::string::npos) from = path.find_first_of("\\/", from + 1);
    if (from == std::string::npos) return IsFolder(path);
  }
  // C:\a\b makes C:\a, then C:\a\b. A doubled or closing separator gives a prefix that ends in
  // one, which is passed over.
  for (size_t end = path.find_first_of("\\/", from + 1);; end = path.find_first_of("\\/", end + 1)) {
    const std::string prefix = path.substr(0, end);
    const char last = prefix.empty() ? '\\' : prefix.back();
    if (prefix.size() > from && last != '\\' && last != '/' && !CreateDirectoryA(prefix.c_str(), nullptr)) {
      const DWORD why = GetLastError();
      // A plain file of that name also gives ERROR_ALREADY_EXISTS. It fails as ERROR_DIRECTORY,
      // since nothing can be made below it.
      if (why != ERROR_ALREADY_EXISTS || !IsFolder(prefix)) {
        error = SystemErrorOf(why == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : why);
        return false;
      }
    }
    // Tested after the creation, because the last prefix is the whole path and must be made too.
    if (end == std::string::npos) return true;
  }
}

Answer Win32Files::CanCreateIn(const std::string&, SystemError& error) {
  error = SystemError();
  return Answer::Yes;
}
