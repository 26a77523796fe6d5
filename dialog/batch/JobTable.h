#pragma once
// The job table: what the user picked, the kind of each image and where each
// trimmed image goes. Written on the UI thread only.
#include "afx/AfxString.h"

#include <cstdint>

enum class RomKind : uint8_t { Nds = 0, Gba = 1 };
enum class OutputMode : uint8_t { NewFile = 0, OverWrite = 1 };

constexpr uint32_t MAX_JOBS = 10000;

// One fixed block of slots for the whole process; clearing only resets count.
struct JobTableStore {
  uint32_t count = 0;
  CString inputPaths[MAX_JOBS];
  CString outputPaths[MAX_JOBS];
  RomKind kinds[MAX_JOBS] = {};
};

extern JobTableStore JobTable;
extern OutputMode g_CurrentOutputMode;

// What became of one picked path.
enum class PickResult : uint8_t {
  Added,
  NotOpened,  // the test-open failed: missing, denied or held open
  NotImage,   // the name ends in neither "NDS" nor "GBA"
  TableFull,  // MAX_JOBS jobs are held already
};

void ClearJobs();
PickResult AddPickedFile(const CString& path);
void SetOutputMode(OutputMode mode);
CString MakeTrimOutputName(const CString& path);

// The kind told by the last three bytes of a path, compared without regard to case
// in the ANSI code page; false when they are neither "NDS" nor "GBA".
bool ClassifyRomPath(const CString& path, RomKind& kind);
