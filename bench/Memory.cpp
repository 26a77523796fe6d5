/*
 * Takes one snapshot of the process's memory from two sources, the Windows counters and the Unix
 * status text, both in bytes. A source that cannot be read leaves its fields at 0.
 */
#include "bench/Memory.h"

#include <windows.h>
// psapi.h needs the types of windows.h first.
#include <psapi.h>

#include <cstdio>
#include <cstring>

namespace {

// "VmHWM:    123456 kB" -> bytes
uint64_t StatusField(const char* status, const char* field) {
  const char* at = std::strstr(status, field);
  if (!at) return 0;
  unsigned long long kib = 0;
  // The blank in the format skips the padding before the number; 123456 kB becomes 126418944
  // bytes.
  std::sscanf(at + std::strlen(field), " %llu", &kib);
  return kib * 1024;
}

void ReadUnixStatus(MemorySample& sample) {
  const HANDLE file =
      CreateFileA("Z:\\proc\\self\\status", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char text[8192] = {};
  DWORD got = 0;
  // One byte less than the zeroed buffer, so the text stays terminated for strstr.
  ReadFile(file, text, sizeof text - 1, &got, nullptr);
  CloseHandle(file);
  sample.unixRss = StatusField(text, "VmRSS:");
  sample.unixPeakRss = StatusField(text, "VmHWM:");
}

}  // namespace

MemorySample SampleMemory() {
  MemorySample sample;
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    sample.workingSet = counters.WorkingSetSize;
    sample.peakWorkingSet = counters.PeakWorkingSetSize;
    sample.pagefile = counters.PagefileUsage;
    sample.peakPagefile = counters.PeakPagefileUsage;
  }
  ReadUnixStatus(sample);
  return sample;
}
