// SetFileInformationByHandle and its types are newer than the system the program is
// built for: declared here, called where the system has it.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#include "files/win32/WorkingFile.h"

#include <aclapi.h>
#include <windows.h>
#include <winternl.h>

#include <map>
#include <mutex>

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
// MAX_PATH); false where it tells none. Most names fit the first buffer; a longer one is
// asked for again.
bool ResolvedName(HANDLE handle, std::wstring& name) {
  static const QueryObjectFunction query = SystemFunction<QueryObjectFunction>(L"ntdll.dll", "NtQueryObject");
  if (!query) return false;
  std::string buffer(sizeof(UNICODE_STRING) + 1024 * sizeof(wchar_t), '\0');
  ULONG size = 0;
  LONG status = query(handle, kObjectNameInformation, &buffer[0], static_cast<ULONG>(buffer.size()), &size);
  if (status != 0) {
    // The length told, or where none is told the longest name there is.
    buffer.assign(size > buffer.size() ? size : sizeof(UNICODE_STRING) + 32768 * sizeof(wchar_t) * 2, '\0');
    status = query(handle, kObjectNameInformation, &buffer[0], static_cast<ULONG>(buffer.size()), &size);
  }
  if (status != 0) return false;
  const UNICODE_STRING* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
  if (!text->Buffer || text->Length == 0) return false;
  name.assign(text->Buffer, text->Length / sizeof(wchar_t));
  return true;
}

// The resolved name of the folder of path, with its closing separator; false where the
// folder cannot be opened or tells no name.
bool ResolvedFolderOf(const std::wstring& path, std::wstring& folderName) {
  const size_t last = path.find_last_of(L"\\/");
  if (last == std::wstring::npos) return false;
  const Handle folder(CreateFileW(path.substr(0, last + 1).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.Opened() || !ResolvedName(folder.Get(), folderName)) return false;
  if (folderName.back() != L'\\') folderName += L'\\';
  return true;
}

// The open file resolves to the folder's resolved name joined with path's own name: a
// name that leads elsewhere (a link Wine shows as a plain file) resolves to its target's.
bool ResolvesTo(HANDLE file, const std::wstring& folderName, const std::wstring& path) {
  std::wstring fileName;
  if (!ResolvedName(file, fileName)) return false;
  return SameNameIgnoringCase(folderName + path.substr(path.find_last_of(L"\\/") + 1), fileName);
}

// The open file resolves to its folder's name joined with its own.
bool ResolvesToItsName(HANDLE file, const std::wstring& path) {
  std::wstring folderName;
  return ResolvedFolderOf(path, folderName) && ResolvesTo(file, folderName, path);
}

// The open file's resolved name lies in the folder of that resolved name (any name of
// its own there: Wine tells a file moved by another handle by the name it was opened as).
bool ResolvesInto(HANDLE file, const std::wstring& folderName) {
  std::wstring fileName;
  if (!ResolvedName(file, fileName)) return false;
  const size_t last = fileName.find_last_of(L'\\');
  return last != std::wstring::npos && SameNameIgnoringCase(fileName.substr(0, last + 1), folderName);
}

using QueryFileFunction = LONG(WINAPI*)(HANDLE, IO_STATUS_BLOCK*, PVOID, ULONG, int);
const int kFileBasicInformation = 4;
const int kFileInternalInformation = 6;

// What an open handle tells of its file that its own descriptor answers: its attributes
// and its index on its volume. GetFileInformationByHandle asks for the volume's serial
// as well, which Wine fetches from its mount manager, another process: several round
// trips each time, most of a small trim's cost. Where one file must be told from
// another, the index is compared within one resolved folder, which is on one volume.
struct HandleFacts {
  DWORD attributes = 0;
  uint64_t index = 0;
};

// NtQueryInformationFile of one kind of facts; false with the system's error set.
bool QueryFile(HANDLE file, void* facts, ULONG size, int kind) {
  static const QueryFileFunction query = SystemFunction<QueryFileFunction>(L"ntdll.dll", "NtQueryInformationFile");
  IO_STATUS_BLOCK status;
  const LONG failed = query(file, &status, facts, size, kind);
  if (failed == 0) return true;
  using ErrorFunction = ULONG(WINAPI*)(LONG);
  static const ErrorFunction dosError = SystemFunction<ErrorFunction>(L"ntdll.dll", "RtlNtStatusToDosError");
  SetLastError(dosError ? dosError(failed) : ERROR_GEN_FAILURE);
  return false;
}

bool HasQueryFile() {
  static const bool has = SystemFunction<QueryFileFunction>(L"ntdll.dll", "NtQueryInformationFile") != nullptr;
  return has;
}

bool FactsOf(HANDLE file, HandleFacts& facts) {
  if (!HasQueryFile()) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return false;
    facts.attributes = info.dwFileAttributes;
    facts.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
  }
  struct {
    LARGE_INTEGER created, accessed, written, changed;
    ULONG attributes;
  } basic;
  LARGE_INTEGER index;
  if (!QueryFile(file, &basic, sizeof basic, kFileBasicInformation) ||
      !QueryFile(file, &index, sizeof index, kFileInternalInformation))
    return false;
  facts.attributes = basic.attributes;
  facts.index = static_cast<uint64_t>(index.QuadPart);
  return true;
}

// The index alone: Wine reads it from the handle's descriptor, where the attributes
// cost two round trips more (the server is asked for the file's name, to tell a
// hidden dot file).
bool IndexOf(HANDLE file, uint64_t& index) {
  if (!HasQueryFile()) {
    HandleFacts facts;
    if (!FactsOf(file, facts)) return false;
    index = facts.index;
    return true;
  }
  LARGE_INTEGER internal;
  if (!QueryFile(file, &internal, sizeof internal, kFileInternalInformation)) return false;
  index = static_cast<uint64_t>(internal.QuadPart);
  return true;
}

// The serial of the volume of the folder the open file's resolved name lies in: one
// folder's files are on one volume, so the serial is asked of the system (which Wine
// answers through its mount manager, another process) once per folder and second, not
// once per file. A second bounds how long a folder's answer stands: a volume mounted
// anew under it is asked for again.
bool FolderVolumeSerial(HANDLE file, const std::wstring& resolvedName, DWORD& serial) {
  struct Known {
    DWORD serial;
    DWORD at;
  };
  static std::mutex lock;
  static std::map<std::wstring, Known> known;
  const size_t last = resolvedName.find_last_of(L'\\');
  const std::wstring folder = UpcasedName(resolvedName.substr(0, last == std::wstring::npos ? 0 : last));
  const DWORD now = GetTickCount();  // a difference of two is right across its wrap too
  {
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = known.find(folder);
    if (found != known.end() && now - found->second.at < 1000) {
      serial = found->second.serial;
      return true;
    }
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  serial = info.dwVolumeSerialNumber;
  const std::lock_guard<std::mutex> hold(lock);
  if (known.size() > 256) known.clear();
  known[folder] = Known{serial, now};
  return true;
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

bool ResolvedFolderName(const std::wstring& folder, std::wstring& resolved) {
  std::wstring path = folder;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return ResolvedFolderOf(path, resolved);
}

bool NameLeadsElsewhere(const std::wstring& path, const std::wstring& resolvedFolder) {
  const Handle named(OpenItself(path, FILE_READ_ATTRIBUTES, kShareAll));
  if (!named.Opened()) return false;  // gone since its listing, or refused: its open tells why
  std::wstring fileName;
  if (resolvedFolder.empty() || !ResolvedName(named.Get(), fileName)) return false;  // it tells no name
  return !SameNameIgnoringCase(resolvedFolder + path.substr(path.find_last_of(L"\\/") + 1), fileName);
}

bool NameIsLink(const std::wstring& given) {
  const std::wstring path = FullPath(given);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
  std::wstring folder;
  if (!ResolvedFolderOf(path, folder)) return false;
  return NameLeadsElsewhere(path, folder);
}

DWORD IdentityOfHandle(void* handle, FileIdentity& identity) {
  uint64_t index = 0;
  std::wstring name;
  DWORD serial = 0;
  if (!IndexOf(static_cast<HANDLE>(handle), index)) return GetLastError();
  if (!ResolvedName(static_cast<HANDLE>(handle), name) ||
      !FolderVolumeSerial(static_cast<HANDLE>(handle), name, serial))
    return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_GEN_FAILURE;
  identity.volume = serial;
  identity.file = index;
  return ERROR_SUCCESS;
}

Answer IsFileAt(void* handle, const std::wstring& path, SystemError& error) {
  error = SystemError();
  uint64_t ours = 0;
  if (!IndexOf(static_cast<HANDLE>(handle), ours)) {
    error = SystemErrorOf(GetLastError());
    return Answer::CouldNotTell;
  }
  const std::wstring full = FullPath(path);
  const Handle named(OpenItself(full, FILE_READ_ATTRIBUTES, kShareAll));
  if (!named.Opened()) {
    const DWORD last = GetLastError();
    if (MeansNothingThere(last)) return Answer::No;
    error = SystemErrorOf(last);
    return Answer::CouldNotTell;
  }
  HandleFacts facts;
  if (!FactsOf(named.Get(), facts)) {
    error = SystemErrorOf(GetLastError());
    return Answer::CouldNotTell;
  }
  if ((facts.attributes & kNotPlain) != 0 || facts.index != ours) return Answer::No;
  // One index is one file within one volume, and one folder is on one volume: the name
  // resolves to itself in its folder, and our own file lies in that same folder.
  std::wstring folderName;
  const bool same = ResolvedFolderOf(full, folderName) && ResolvesTo(named.Get(), folderName, full) &&
                    ResolvesInto(static_cast<HANDLE>(handle), folderName);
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

namespace {

// The working file's name opened itself and checked: a plain file that resolves to this
// very name in its folder (whose resolved name folderName is set). NotOurs otherwise.
SystemError OpenToMove(const std::wstring& path, HANDLE& named, std::wstring& folderName, HandleFacts& facts) {
  // Shared with the working file's own open handle, which writes.
  named = OpenItself(path, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll);
  if (named == INVALID_HANDLE_VALUE) return MoveErrorOf(GetLastError());
  if (!FactsOf(named, facts)) return SystemErrorOf(GetLastError());
  if ((facts.attributes & kNotPlain) != 0 || !ResolvedFolderOf(path, folderName) ||
      !ResolvesTo(named, folderName, path))
    return FileError::NotOurs;
  return SystemError();
}

bool HasSetInformation() {
  static const SetInformationFunction setInformation =
      SystemFunction<SetInformationFunction>(L"kernel32.dll", "SetFileInformationByHandle");
  return setInformation != nullptr;
}

SystemError MoveByName(const std::wstring& from, const std::wstring& to, bool replaceExisting) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(from.c_str(), to.c_str(), flags) ? SystemError() : MoveErrorOf(GetLastError());
}

bool InOneFolder(const std::wstring& a, const std::wstring& b) {
  const size_t first = a.find_last_of(L"\\/");
  const size_t second = b.find_last_of(L"\\/");
  return first != std::wstring::npos && second != std::wstring::npos &&
         SameNameIgnoringCase(a.substr(0, first), b.substr(0, second));
}

}  // namespace

SystemError MoveItself(const std::wstring& from, const std::wstring& to, bool replaceExisting) {
  if (!HasSetInformation()) return MoveByName(from, to, replaceExisting);  // before Vista, which has no links to files
  HANDLE opened = INVALID_HANDLE_VALUE;
  std::wstring folderName;
  HandleFacts facts;
  const SystemError checked = OpenToMove(FullPath(from), opened, folderName, facts);
  const Handle named(opened);
  if (checked != FileError::None) return checked;
  return RenameByHandle(named.Get(), to, replaceExisting);
}

SystemError MoveOursItself(const std::wstring& from, const std::wstring& to, bool replaceExisting, void* ours,
                           Answer& moved, SystemError& checked) {
  moved = Answer::No;
  checked = SystemError();
  if (!HasSetInformation()) {
    const SystemError error = MoveByName(from, to, replaceExisting);
    if (!error.Failed()) moved = IsFileAt(ours, to, checked);
    return error;
  }
  const std::wstring path = FullPath(from);
  HANDLE opened = INVALID_HANDLE_VALUE;
  std::wstring folderName;
  HandleFacts facts;
  const SystemError error = OpenToMove(path, opened, folderName, facts);
  const Handle named(opened);
  if (error != FileError::None) return error;
  const SystemError renamed = RenameByHandle(named.Get(), to, replaceExisting);
  if (renamed.Failed()) return renamed;
  // The file moved is the one this handle is on, now at to: it is ours when it has our
  // file's index and our file lies in the folder it went to (one folder, one volume).
  uint64_t ourIndex = 0;
  if (!IndexOf(static_cast<HANDLE>(ours), ourIndex)) {
    checked = SystemErrorOf(GetLastError());
    moved = Answer::CouldNotTell;
    return renamed;
  }
  const std::wstring target = FullPath(to);
  if (!InOneFolder(path, target) && !ResolvedFolderOf(target, folderName)) return renamed;
  moved = ourIndex == facts.index && ResolvesInto(static_cast<HANDLE>(ours), folderName) ? Answer::Yes : Answer::No;
  return renamed;
}

}  // namespace romtrim
