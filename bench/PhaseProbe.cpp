#include "bench/PhaseProbe.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/Collection.h"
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

// Whole image in memory, a temporary file written in 256 KiB chunks, flushed, moved.
void ProbeNewFile(const std::string& input, const std::string& temp, const std::string& output, uint32_t kept) {
  HANDLE in;
  {
    PhaseClock clock("newfile_open_input");
    in = OpenRead(input);
  }
  LARGE_INTEGER size = {};
  GetFileSizeEx(in, &size);
  std::unique_ptr<uint8_t[]> buffer;
  {
    PhaseClock clock("newfile_allocate");
    buffer.reset(new uint8_t[static_cast<size_t>(size.QuadPart)]);
  }
  {
    PhaseClock clock("newfile_read_whole");
    ReadChunks(in, buffer.get(), static_cast<uint32_t>(size.QuadPart), 64u << 20);
  }
  {
    // The same read into a buffer whose pages were written once before (one fault per page).
    std::unique_ptr<uint8_t[]> touched(new uint8_t[static_cast<size_t>(size.QuadPart)]);
    PhaseClock clock("newfile_read_whole_into_touched_buffer");
    std::memset(touched.get(), 0, static_cast<size_t>(size.QuadPart));
    SetFilePointer(in, 0, nullptr, FILE_BEGIN);
    ReadChunks(in, touched.get(), static_cast<uint32_t>(size.QuadPart), 64u << 20);
  }
  CloseHandle(in);
  HANDLE out;
  {
    PhaseClock clock("newfile_create_temp");
    out = CreateNew(temp);
  }
  {
    PhaseClock clock("newfile_write_256k_chunks");
    WriteChunks(out, buffer.get(), kept, 256u << 10);
  }
  {
    PhaseClock clock("newfile_flush");
    FlushFileBuffers(out);
  }
  CloseHandle(out);
  {
    PhaseClock clock("newfile_move");
    MoveFileExA(temp.c_str(), output.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  DeleteFileA(output.c_str());
}

// A copy through one small buffer: the memory a streamed New File trim would need.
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

// The in-place cut on a copy of the image.
void ProbeOverWrite(const std::string& input, const std::string& copy, uint32_t kept) {
  CopyFileA(input.c_str(), copy.c_str(), FALSE);
  HANDLE file;
  {
    PhaseClock clock("overwrite_open");
    file = CreateFileA(copy.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  uint8_t header[0x200];
  {
    PhaseClock clock("overwrite_read_header");
    ReadChunks(file, header, sizeof header, sizeof header);
  }
  {
    PhaseClock clock("overwrite_cut");
    LARGE_INTEGER at;
    at.QuadPart = kept;
    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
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
  ProbeNewFile(input, temp, folder + "\\probe.out", kept);
  ProbeStreamedCopy(input, temp, kept, 1u << 20, "streamed_copy_1m_flushed");
  ProbeStreamedCopy(input, temp, kept, 8u << 20, "streamed_copy_8m_flushed");
  ProbeOverWrite(input, folder + "\\probe.copy", kept);
  return 0;
}

namespace {

std::string TrimmedName(const std::string& path) {
  return path.substr(0, path.size() - 4) + "_Trim" + path.substr(path.size() - 4);
}

// One New File trim done as a stream: the kept bytes through one small buffer into a
// flushed temporary file, moved over the output. False on any failure.
bool StreamOne(const std::string& input, const std::string& folder, uint32_t kept, uint8_t* buffer, uint32_t size) {
  char temp[MAX_PATH] = {};
  if (!GetTempFileNameA(folder.c_str(), "rtm", 0, temp)) return false;
  const HANDLE in = OpenRead(input);
  const HANDLE out = CreateNew(temp);
  bool ok = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE;
  for (uint32_t done = 0; ok && done < kept;) {
    const uint32_t part = kept - done < size ? kept - done : size;
    ok = ReadChunks(in, buffer, part, part) && WriteChunks(out, buffer, part, 256u << 10);
    done += part;
  }
  ok = ok && FlushFileBuffers(out);
  CloseHandle(out);
  CloseHandle(in);
  ok = ok && MoveFileExA(temp, TrimmedName(input).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileA(temp);
  return ok;
}

}  // namespace

int RunStreamedCollection(const std::string& folder) {
  const uint32_t size = 1u << 20;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
  const LONGLONG start = PerformanceNow();
  bool ok = true;
  for (const ImageSpec& image : DialogBenchCollection())
    ok = StreamOne(folder + "\\" + image.name, folder, image.kept, buffer.get(), size) && ok;
  std::printf("seconds_streamed=%.6f\n", SecondsBetween(start, PerformanceNow()));
  return ok ? 0 : 1;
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
