/*
 * Measures one whole batch over a folder of images and, for comparison, a message box with no
 * batch behind it. A run goes from the folder listing through sorted names into the job table, and
 * the driver then runs the batch and reports the boxes and times it saw. Memory is sampled on both
 * sides of that run. Results go to standard output as key=value lines, and the exit code tells how
 * the run ended.
 */
#include "bench/BenchTrim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "batch/DialogTrim.h"
#include "batch/JobTable.h"
#include "bench/Memory.h"
#include "core/ImageNames.h"
#include "support/BatchDriver.h"
#include "support/BoxWatcher.h"

using namespace romtrim;

namespace {

bool EndsWithImageExtension(const std::string& name) {
  RomKind kind;
  return KindOfPick(name, kind) && name.find(TRIM_SUFFIX) == std::string::npos;
}

std::vector<std::string> ImagesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  const HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && EndsWithImageExtension(data.cFileName))
      names.push_back(data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  // FindNextFileA promises no order, so the sort is what makes the job order repeatable. A folder
  // that cannot be listed gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

uint32_t PickAll(const std::string& folder, OutputMode mode) {
  ClearJobs();
  SetOutputMode(mode);
  for (const std::string& name : ImagesIn(folder)) AddPickedFile((folder + "\\" + name).c_str());
  return JobTable.count;
}

void PrintMemory(const char* prefix, const MemorySample& m) {
  std::printf("%s_working_set=%llu\n%s_peak_working_set=%llu\n%s_pagefile=%llu\n%s_peak_pagefile=%llu\n", prefix,
              static_cast<unsigned long long>(m.workingSet), prefix, static_cast<unsigned long long>(m.peakWorkingSet),
              prefix, static_cast<unsigned long long>(m.pagefile), prefix,
              static_cast<unsigned long long>(m.peakPagefile));
  std::printf("%s_unix_rss=%llu\n%s_unix_peak_rss=%llu\n", prefix, static_cast<unsigned long long>(m.unixRss), prefix,
              static_cast<unsigned long long>(m.unixPeakRss));
}

// Without a line break find gives npos and substr keeps the whole text. Cutting at the break keeps
// each printed value on one line.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// Set during static initialisation, before main runs, so seconds_in_main also covers the picking
// and the driver's setup.
LONGLONG g_benchMainStart = PerformanceNow();

int RunBenchTrim(const std::string& mode, const std::string& folder) {
  if (mode != "newfile" && mode != "overwrite") return 2;
  const LONGLONG pickStart = PerformanceNow();
  const uint32_t jobs = PickAll(folder, mode == "newfile" ? OutputMode::NewFile : OutputMode::OverWrite);
  const double pickSeconds = SecondsBetween(pickStart, PerformanceNow());
  BatchDriver driver;
  if (!driver.ok()) return 3;
  // Taken once the driver exists, so the memory its setup needs is in both samples.
  const MemorySample before = SampleMemory();
  const char* poll = std::getenv("ROMTRIM_BENCH_POLL_MS");
  const BatchRun run = driver.Run(600000, poll ? std::strtoul(poll, nullptr, 10) : 2);
  const MemorySample after = SampleMemory();
  std::printf("jobs=%u\nseconds_pick=%.6f\n", jobs, pickSeconds);
  std::printf("started=%d\nended=%d\nboxes=%u\n", run.started, run.Ended(), static_cast<unsigned>(run.boxes.size()));
  std::printf("caption=%s\ntext=%s\n", run.Caption().c_str(), FirstLine(run.Text()).c_str());
  std::printf("seconds_to_box=%.6f\nseconds_to_end=%.6f\n", run.secondsToFirstBox, run.secondsToEnd);
  PrintMemory("before", before);
  PrintMemory("after", after);
  std::printf("seconds_in_main=%.6f\n", SecondsBetween(g_benchMainStart, PerformanceNow()));
  // 1 covers a batch that did not end and one whose caption is not OK; 2 and 3 above mean that no
  // batch was run.
  return run.Ended() && run.Caption() == "OK" ? 0 : 1;
}

namespace {

DWORD WINAPI ShowBareBox(LPVOID owner) {
  MessageBoxA(static_cast<HWND>(owner), "Trim OK !", "OK", MB_OK);
  return 0;
}

}  // namespace

int RunBareBox() {
  BatchDriver driver;  // the same owner window and bar as a batch's
  if (!driver.ok()) return 3;
  BoxWatcher watcher(driver.main(), 2);
  // Read before CreateThread, so starting the thread counts in the time to the box.
  const LONGLONG start = PerformanceNow();
  const HANDLE thread = CreateThread(nullptr, 0, ShowBareBox, driver.main(), 0, nullptr);
  if (!thread) return 3;
  // WAIT_OBJECT_0 + 1 means that messages are waiting. They are dispatched here because a box on
  // another thread sends messages to its owner window and would stall if this thread only waited.
  // The thread's end or 60 seconds without a message leaves the loop.
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  CloseHandle(thread);
  const std::vector<SeenBox> boxes = watcher.Boxes();
  if (boxes.empty()) return 1;
  std::printf("seconds_to_box=%.6f\n", SecondsBetween(start, boxes[0].foundAt));
  return 0;
}
