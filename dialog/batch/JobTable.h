#pragma once
// The job table: what the user picked, the kind of each image and where each
// trimmed image goes. Written on the UI thread only.
#include <cstdint>

#include "afx/AfxString.h"
#include "core/ImageKind.h"

// The core's image kind: Nds = 0, Gba = 1, one byte.
using RomKind = romtrim::ImageKind;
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
// The core's TrimOutputName: NAME_Trim.EXT.
CString MakeTrimOutputName(const CString& path);
