// The rename by handle and its types are newer than the system the program is built
// for: declared here, called where the system has it, as the program's back end does.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#include "bench/PhaseProbe.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "core/Trim.h"
#include "support/PerfClock.h"

namespace {

// Prints how long the step took and passes its result on.
class PhaseClock {
 public:
  explicit PhaseClock(const char* name) : m_name(name), m_start(PerformanceNow()) {}
  ~PhaseClock() { std::printf("phase_%s=%.6f\n", m_name, SecondsBetween(m_start, PerformanceNow())); }

 private:
  const char* m_name;
  LONGLONG m_start;
};

HANDLE OpenRead(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE CreateNew(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool ReadChunks(HANDLE file, uint8_t* buffer, uint32_t length, uint32_t chunk) {
  for (uint32_t done = 0; done < length;) {
    DWORD got = 0;
    const DWORD want = length - done < chunk ? length - done : chunk;
    if (!ReadFile(file, buffer + done, want, &got, nullptr) || got == 0) return false;
    done += got;
  }
  return true;
}

bool WriteChunks(HANDLE file, const uint8_t* buffer, uint32_t length, uint32_t chunk) {
  for (uint32_t done = 0; done < length;) {
    DWORD put = 0;
    const DWORD want = length - done < chunk ? length - done : chunk;
    if (!WriteFile(file, buffer + done, want, &put, nullptr) || put != want) return false;
    done += put;
  }
  return true;
}

const uint32_t kCopyChunk = romtrim::Trimmer::COPY_CHUNK;
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Reads and writes by offset, one call each, as the program's back end does.
bool ReadAt(HANDLE file, uint64_t offset, uint8_t* buffer, uint32_t count) {
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  return ReadFile(file, buffer, count, &got, &at) && got == count;
}

bool WriteAt(HANDLE file, uint64_t offset, const uint8_t* buffer, uint32_t count) {
  OVERLAPPED at = At(offset);
  DWORD put = 0;
  return WriteFile(file, buffer, count, &put, &at) && put == count;
}

// Made and locked in one step: no sharing but a move.
HANDLE CreateWorking(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                  static_cast<int>(wide.size())));
  return wide;
}

// The working file's name opened itself, renamed by that handle over the output
// (MoveFileExW where the system has no rename by handle).
bool MoveOver(const std::string& from, const std::string& to) {
  using SetInformation = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
  const SetInformation set = reinterpret_cast<SetInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetFileInformationByHandle")));
  if (!set) return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  const HANDLE named = CreateFileA(from.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  const std::wstring target = L"\\??\\" + Wide(to);
  std::string facts(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t), '\0');
  FILE_RENAME_INFO* rename = reinterpret_cast<FILE_RENAME_INFO*>(&facts[0]);
  rename->ReplaceIfExists = TRUE;
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  target.copy(rename->FileName, target.size());
  const bool moved = set(named, FileRenameInfo, rename, static_cast<DWORD>(facts.size())) != 0;
  CloseHandle(named);
  return moved;
}

// The open file is the one at path: the same volume and file index.
bool IsAt(HANDLE file, const std::string& path) {
  const HANDLE named = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  BY_HANDLE_FILE_INFORMATION a, b;
  const bool same = named != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &a) &&
                    GetFileInformationByHandle(named, &b) && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
  return same;
}

// A New File trim as the program makes it now: the input opened alone, its header read,
// a DS image's tail read to be sure it is padding (a GBA scan reads its fill the same
// way), the working file ~RomTrim-XXXXXXXX.part created exclusively beside the output,
// the kept bytes copied at their offsets through one buffer of Trimmer::COPY_CHUNK,
// flushed, renamed over the output while still open, and its identity checked at the
// output's name. Left out: the checks by resolved name, a few small calls each.
void ProbeNewFile(const std::string& input, const std::string& folder, const std::string& output, uint32_t kept) {
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyChunk]);
  HANDLE in;
  {
    PhaseClock clock("newfile_open_input");
    in = OpenRead(input);
  }
  LARGE_INTEGER size = {};
  GetFileSizeEx(in, &size);
  const uint64_t length = static_cast<uint64_t>(size.QuadPart);
  {
    PhaseClock clock("newfile_read_header");
    ReadAt(in, 0, buffer.get(), 0x200);
  }
  {
    PhaseClock clock("newfile_read_tail");
    for (uint64_t at = kept; at < length; at += kCopyChunk)
      ReadAt(in, at, buffer.get(), static_cast<uint32_t>(length - at < kCopyChunk ? length - at : kCopyChunk));
  }
  const std::string working = folder + "\\~RomTrim-0DEC0DED.part";  // a name of the working file's form
  HANDLE out;
  {
    PhaseClock clock("newfile_create_working");
    out = CreateWorking(working);
  }
  {
    PhaseClock clock("newfile_copy_kept");
    for (uint32_t at = 0; at < kept; at += kCopyChunk) {
      const uint32_t part = kept - at < kCopyChunk ? kept - at : kCopyChunk;
      if (!ReadAt(in, at, buffer.get(), part) || !WriteAt(out, at, buffer.get(), part)) break;
    }
  }
  {
    PhaseClock clock("newfile_flush");
    FlushFileBuffers(out);
  }
  {
    PhaseClock clock("newfile_move");
    MoveOver(working, output);
  }
  {
    PhaseClock clock("newfile_check_moved");
    IsAt(out, output);
  }
  CloseHandle(out);
  CloseHandle(in);
  DeleteFileA(output.c_str());
}

// A flushed copy of the kept bytes through one buffer of chunk bytes, timed whole: the
// chunk sizes compared (the program's is Trimmer::COPY_CHUNK).
void ProbeStreamedCopy(const std::string& input, const std::string& temp, uint32_t kept, uint32_t chunk,
                       const char* name) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[chunk]);
  PhaseClock clock(name);
  const HANDLE in = OpenRead(input);
  const HANDLE out = CreateNew(temp);
  for (uint32_t done = 0; done < kept;) {
    const uint32_t part = kept - done < chunk ? kept - done : chunk;
    if (!ReadChunks(in, buffer.get(), part, part) || !WriteChunks(out, buffer.get(), part, part)) break;
    done += part;
  }
  FlushFileBuffers(out);
  CloseHandle(out);
  CloseHandle(in);
  DeleteFileA(temp.c_str());
}

// An OverWrite trim as the program makes it, on a copy of the image: the file opened
// alone for reading and writing, its header read, a DS image's tail read, the cut,
// flushed, closed.
void ProbeOverWrite(const std::string& input, const std::string& copy, uint32_t kept) {
  CopyFileA(input.c_str(), copy.c_str(), FALSE);
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyChunk]);
  HANDLE file;
  {
    PhaseClock clock("overwrite_open");
    file = CreateFileA(copy.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  LARGE_INTEGER size = {};
  GetFileSizeEx(file, &size);
  const uint64_t length = static_cast<uint64_t>(size.QuadPart);
  {
    PhaseClock clock("overwrite_read_header");
    ReadAt(file, 0, buffer.get(), 0x200);
  }
  {
    PhaseClock clock("overwrite_read_tail");
    for (uint64_t at = kept; at < length; at += kCopyChunk)
      ReadAt(file, at, buffer.get(), static_cast<uint32_t>(length - at < kCopyChunk ? length - at : kCopyChunk));
  }
  {
    PhaseClock clock("overwrite_cut");
    LARGE_INTEGER at;
    at.QuadPart = kept;
    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
  }
  {
    PhaseClock clock("overwrite_flush");
    FlushFileBuffers(file);
  }
  {
    PhaseClock clock("overwrite_close");
    CloseHandle(file);
  }
  DeleteFileA(copy.c_str());
}

}  // namespace

int RunPhaseProbe(const std::string& folder, const std::string& name, uint32_t kept) {
  const std::string input = folder + "\\" + name;
  if (GetFileAttributesA(input.c_str()) == INVALID_FILE_ATTRIBUTES) return 1;
  const std::string temp = folder + "\\probe.tmp";
  ProbeNewFile(input, folder, folder + "\\probe.out", kept);
  ProbeStreamedCopy(input, temp, kept, 1u << 20, "streamed_copy_1m_flushed");
  ProbeStreamedCopy(input, temp, kept, 8u << 20, "streamed_copy_8m_flushed");
  ProbeOverWrite(input, folder + "\\probe.copy", kept);
  return 0;
}

namespace {

// Average milliseconds of one call of step over count repetitions.
template <typename Step>
void TimeEach(const char* name, int count, Step step) {
  const LONGLONG start = PerformanceNow();
  for (int i = 0; i < count; ++i) step(i);
  std::printf("op_%s_ms=%.4f\n", name, SecondsBetween(start, PerformanceNow()) * 1000 / count);
}

}  // namespace

int RunSmallFileOps(const std::string& folder) {
  const std::string path = folder + "\\ops.nds";
  std::unique_ptr<uint8_t[]> data(new uint8_t[0x200]());
  HANDLE file = CreateNew(path);
  WriteChunks(file, data.get(), 0x200, 0x200);
  CloseHandle(file);
  const int n = 300;
  TimeEach("open_close", n, [&](int) { CloseHandle(OpenRead(path)); });
  TimeEach("open_identity_close", n, [&](int) {
    const HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    GetFileInformationByHandle(h, &info);
    CloseHandle(h);
  });
  // The identity the program asks for now: the index from the handle and the volume from
  // its resolved name, with no volume serial (which Wine asks its mount manager for).
  using QueryFile = LONG(WINAPI*)(HANDLE, void*, void*, ULONG, int);
  using QueryObject = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const QueryFile queryFile =
      reinterpret_cast<QueryFile>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationFile")));
  const QueryObject queryObject =
      reinterpret_cast<QueryObject>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryObject")));
  TimeEach("open_index_name_close", n, [&](int) {
    const HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    ULONG_PTR status[2];
    LARGE_INTEGER index;
    char name[2048];
    ULONG size = 0;
    if (queryFile) queryFile(h, status, &index, sizeof index, 6);  // FileInternalInformation
    if (queryObject) queryObject(h, 1, name, sizeof name, &size);  // ObjectNameInformation
    CloseHandle(h);
  });
  TimeEach("get_attributes", n, [&](int) { GetFileAttributesA(path.c_str()); });
  TimeEach("find_first_file", n, [&](int) {
    WIN32_FIND_DATAA found;
    FindClose(FindFirstFileA(path.c_str(), &found));
  });
  TimeEach("set_attributes", n, [&](int) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); });
  TimeEach("open_set_file_time_close", n, [&](int) {
    const HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    SetFileTime(h, &t, &t, &t);
    CloseHandle(h);
  });
  file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  TimeEach("set_end_of_file", n, [&](int i) {
    LARGE_INTEGER at;
    at.QuadPart = 0x100 + (i % 2) * 0x80;
    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
  });
  TimeEach("set_end_of_file_and_flush", n, [&](int i) {
    LARGE_INTEGER at;
    at.QuadPart = 0x100 + (i % 2) * 0x80;
    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    FlushFileBuffers(file);
  });
  CloseHandle(file);
  DeleteFileA(path.c_str());
  return 0;
}
