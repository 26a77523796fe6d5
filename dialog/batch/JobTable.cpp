#include "batch/JobTable.h"

#include "afx/AfxFile.h"

#include <mbctype.h>
#include <mbstring.h>

JobTableStore JobTable __attribute__((init_priority(1003)));
OutputMode g_CurrentOutputMode = OutputMode::NewFile;

namespace {

CString OutputFor(const CString& input, OutputMode mode) {
  return mode == OutputMode::NewFile ? MakeTrimOutputName(input) : input;
}

bool TailMatches(const CString& tail, const char* name) {
  return _mbsicmp(reinterpret_cast<const unsigned char*>(tail.GetString()),
                  reinterpret_cast<const unsigned char*>(name)) == 0;
}

}  // namespace

void ClearJobs() { JobTable.count = 0; }

bool ClassifyRomPath(const CString& path, RomKind& kind) {
  // The comparison follows the ANSI code page in force, as the file system does.
  static const bool codePageSet = (_setmbcp(_MB_CP_ANSI), true);
  (void)codePageSet;
  const CString tail = path.Right(3);
  if (TailMatches(tail, "NDS")) {
    kind = RomKind::Nds;
    return true;
  }
  if (TailMatches(tail, "GBA")) {
    kind = RomKind::Gba;
    return true;
  }
  return false;
}

PickResult AddPickedFile(const CString& path) {
  if (JobTable.count >= MAX_JOBS) return PickResult::TableFull;
  CFile probe;
  if (!probe.Open(path, CFile::modeRead)) return PickResult::NotOpened;
  probe.Close();

  RomKind kind = RomKind::Nds;
  if (!ClassifyRomPath(path, kind)) return PickResult::NotImage;

  const uint32_t slot = JobTable.count;
  JobTable.inputPaths[slot] = path;
  JobTable.kinds[slot] = kind;
  JobTable.outputPaths[slot] = OutputFor(path, g_CurrentOutputMode);
  JobTable.count = slot + 1;
  return PickResult::Added;
}

void SetOutputMode(OutputMode mode) {
  g_CurrentOutputMode = mode;
  for (uint32_t i = 0; i < JobTable.count; ++i) JobTable.outputPaths[i] = OutputFor(JobTable.inputPaths[i], mode);
}

CString MakeTrimOutputName(const CString& path) {
  const int length = path.GetLength();
  if (length <= 4) return CString("_Trim") + path;
  return path.Left(length - 4) + "_Trim" + path.Right(4);
}
