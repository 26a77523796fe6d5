#pragma once
// This process's memory, as Windows reports it and as the Unix process under Wine
// holds it (its /proc status, read through Wine's Z: drive).
#include <cstdint>

struct MemorySample {
  uint64_t workingSet = 0;  // GetProcessMemoryInfo
  uint64_t peakWorkingSet = 0;
  uint64_t pagefile = 0;
  uint64_t peakPagefile = 0;
  uint64_t unixRss = 0;      // VmRSS, 0 where there is no /proc
  uint64_t unixPeakRss = 0;  // VmHWM
};

MemorySample SampleMemory();
