// SetFileInformationByHandle and its types are newer than the system the program is
// built for: declared here, called where the system has it.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#include "files/win32/WorkingFile.h"

#include <aclapi.h>
#include <windows.h>
#include <winternl.h>

#include "files/win32/WideFiles.h"
#include "files/win32/WidePath.h"

namespace romtrim {

namespace {

template <typename Function>
Function SystemFunction(const wchar_t* module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

using QueryObjectFunction = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
const int kObjectNameInformation = 1;
using SetInformationFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
using UpcaseFunction = WCHAR(WINAPI*)(WCHAR);

const DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle {
 public:
  explicit Handle(HANDLE handle) : m_handle(handle) {}
  ~Handle() {
    if (Opened()) CloseHandle(m_handle);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return m_handle; }
  bool Opened() const { return m_handle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE m_handle;
};

// The file at path itself: a reparse point is opened, not followed.
HANDLE OpenItself(const std::wstring& path, DWORD access, DWORD share, DWORD flags = 0) {
  return CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | flags,
                     nullptr);
}

// The system's own name of the file an open handle is on (ObjectNameInformation: the
// resolved path, of any length, where GetFinalPathNameByHandleW under Wine stops at
// MAX_PATH); false where it tells none.
bool ResolvedName(HANDLE handle, std::wstring& name) {
  static const QueryObjectFunction query = SystemFunction<QueryObjectFunction>(L"ntdll.dll", "NtQueryObject");
  if (!query) return false;
  std::string buffer(sizeof(UNICODE_STRING) + 32768 * sizeof(wchar_t) * 2, '\0');
  ULONG size = 0;
  if (query(handle, kObjectNameInformation, &buffer[0], static_cast<ULONG>(buffer.size()), &size) != 0) return false;
  const UNICODE_STRING* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
  if (!text->Buffer || text->Length == 0) return false;
  name.assign(text->Buffer, text->Length / sizeof(wchar_t));
  return true;
}

// The open file resolves to its folder's name joined with its own: a name that leads
// elsewhere (a link Wine shows as a plain file) resolves to its target's.
bool ResolvesToItsName(HANDLE file, const std::wstring& path) {
  const size_t last = path.find_last_of(L"\\/");
  if (last == std::wstring::npos) return false;
  const Handle folder(CreateFileW(path.substr(0, last + 1).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  std::wstring folderName;
  std::wstring fileName;
  if (!folder.Opened() || !ResolvedName(folder.Get(), folderName) || !ResolvedName(file, fileName)) return false;
  if (folderName.back() != L'\\') folderName += L'\\';
  return SameNameIgnoringCase(folderName + path.substr(last + 1), fileName);
}

// The token's user (kind TokenUser), or the owner it gives the files it makes
// (TokenOwner: an administrator's are the Administrators group's), is sid.
bool IsTokenSid(HANDLE token, TOKEN_INFORMATION_CLASS kind, PSID sid, SystemError& error) {
  DWORD size = 0;
  GetTokenInformation(token, kind, nullptr, 0, &size);
  std::string facts(size, '\0');
  if (size == 0 || !GetTokenInformation(token, kind, &facts[0], size, &size)) {
    error = SystemErrorOf(GetLastError());
    return false;
  }
  const PSID named = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(&facts[0])->User.Sid
                                       : reinterpret_cast<TOKEN_OWNER*>(&facts[0])->Owner;
  return EqualSid(sid, named) != 0;
}

// The file's owner is the user this program runs as.
bool OwnedByUs(HANDLE file, SystemError& error) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read =
      GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) {
    error = SystemErrorOf(read);
    return false;
  }
  bool ours = false;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    ours = owner && (IsTokenSid(token, TokenUser, owner, error) || IsTokenSid(token, TokenOwner, owner, error));
    CloseHandle(token);
  } else {
    error = SystemErrorOf(GetLastError());
  }
  LocalFree(descriptor);
  if (!ours && error == FileError::None) error = FileError::NotOurs;
  return ours;
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// A missing file is no failure: the next CREATE_NEW makes it.
SystemError UnlessGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND ? SystemError() : SystemErrorOf(error); }

// Its facts, looked at without asking for its data (which a second name of a held
// input would refuse, and tell as held instead of as not ours).
SystemError CheckIsOurs(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  const Handle named(OpenItself(path, FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll));
  if (!named.Opened()) return UnlessGone(GetLastError());
  if (!GetFileInformationByHandle(named.Get(), &info)) return SystemErrorOf(GetLastError());
  if ((info.dwFileAttributes & kNotPlain) != 0 || info.nNumberOfLinks != 1 ||
      GetFileType(named.Get()) != FILE_TYPE_DISK)
    return FileError::NotOurs;
  if (!ResolvesToItsName(named.Get(), path)) return FileError::NotOurs;
  SystemError error;
  OwnedByUs(named.Get(), error);
  return error;
}

}  // namespace

std::wstring UpcasedName(const std::wstring& name) {
  static const UpcaseFunction upcase = SystemFunction<UpcaseFunction>(L"ntdll.dll", "RtlUpcaseUnicodeChar");
  std::wstring upper = name;
  for (wchar_t& c : upper) {
    if (upcase)
      c = upcase(c);
    else if (c >= L'a' && c <= L'z')
      c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return upper;
}

bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b) { return UpcasedName(a) == UpcasedName(b); }

SystemError RemoveStaleWorking(const std::wstring& given) {
  const std::wstring path = FullPath(given);
  BY_HANDLE_FILE_INFORMATION checked;
  SystemError error = CheckIsOurs(path, checked);
  if (error != FileError::None) return error;
  // Opened without sharing: held by another trim it fails; held by us no other
  // program can change it before it goes.
  const Handle stale(OpenItself(path, GENERIC_READ | DELETE, 0));
  if (!stale.Opened()) return UnlessGone(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(stale.Get(), &info)) return SystemErrorOf(GetLastError());
  if (!SameIdentity(info, checked) || !ResolvesToItsName(stale.Get(), path)) return FileError::NotOurs;
  static const SetInformationFunction setInformation =
      SystemFunction<SetInformationFunction>(L"kernel32.dll", "SetFileInformationByHandle");
  if (setInformation) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!setInformation(stale.Get(), FileDispositionInfo, &disposition, sizeof disposition))
      return SystemErrorOf(GetLastError());
    return SystemError();  // gone as the handle closes
  }
  if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return SystemErrorOf(GetLastError());
  return SystemError();
}

Answer IsFileAt(void* handle, const std::wstring& path, SystemError& error) {
  error = SystemError();
  BY_HANDLE_FILE_INFORMATION ours;
  if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &ours)) {
    error = SystemErrorOf(GetLastError());
    return Answer::CouldNotTell;
  }
  const Handle named(OpenItself(FullPath(path), FILE_READ_ATTRIBUTES, kShareAll));
  if (!named.Opened()) {
    const DWORD last = GetLastError();
    if (MeansNothingThere(last)) return Answer::No;
    error = SystemErrorOf(last);
    return Answer::CouldNotTell;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(named.Get(), &info)) {
    error = SystemErrorOf(GetLastError());
    return Answer::CouldNotTell;
  }
  // Wine tells no volume for a handle whose file was moved since it was opened: the
  // name's own resolving to itself keeps the check to the output's folder there.
  const bool sameVolume = ours.dwVolumeSerialNumber == 0 || ours.dwVolumeSerialNumber == info.dwVolumeSerialNumber;
  const bool same = (info.dwFileAttributes & kNotPlain) == 0 && sameVolume &&
                    ours.nFileIndexHigh == info.nFileIndexHigh && ours.nFileIndexLow == info.nFileIndexLow &&
                    ResolvesToItsName(named.Get(), FullPath(path));
  return same ? Answer::Yes : Answer::No;
}

namespace {

// The path in the system's own form, as a rename by handle takes it: \??\C:\...
std::wstring SystemPath(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  if (full.compare(0, 4, L"\\\\?\\") == 0) return L"\\??\\" + full.substr(4);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

SystemError RenameByHandle(HANDLE file, const std::wstring& to, bool replaceExisting) {
  static const SetInformationFunction setInformation =
      SystemFunction<SetInformationFunction>(L"kernel32.dll", "SetFileInformationByHandle");
  const std::wstring target = SystemPath(to);
  std::string buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t), '\0');
  FILE_RENAME_INFO* rename = reinterpret_cast<FILE_RENAME_INFO*>(&buffer[0]);
  rename->ReplaceIfExists = replaceExisting ? TRUE : FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  target.copy(rename->FileName, target.size());
  if (setInformation(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) return SystemError();
  return MoveErrorOf(GetLastError());
}

}  // namespace

SystemError MoveItself(const std::wstring& from, const std::wstring& to, bool replaceExisting) {
  static const SetInformationFunction setInformation =
      SystemFunction<SetInformationFunction>(L"kernel32.dll", "SetFileInformationByHandle");
  if (!setInformation) {  // before Vista, which has no links to files
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(from.c_str(), to.c_str(), flags) ? SystemError() : MoveErrorOf(GetLastError());
  }
  const std::wstring path = FullPath(from);
  // Shared with the working file's own open handle, which writes.
  const Handle named(OpenItself(path, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll));
  if (!named.Opened()) return MoveErrorOf(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(named.Get(), &info)) return SystemErrorOf(GetLastError());
  if ((info.dwFileAttributes & kNotPlain) != 0 || !ResolvesToItsName(named.Get(), path)) return FileError::NotOurs;
  return RenameByHandle(named.Get(), to, replaceExisting);
}

}  // namespace romtrim
