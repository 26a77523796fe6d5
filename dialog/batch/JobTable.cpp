/*
 * Turns picked paths into jobs: a pick must pass the room, open and name tests, in that order,
 * before it takes the next slot. Its output path follows the current mode, and a mode change
 * rewrites the outputs of jobs already held.
 */
#include "batch/JobTable.h"

#include <memory>

#include "batch/AnsiFiles.h"
#include "core/ImageNames.h"

using namespace romtrim;

// The priority has the table built before globals that carry none, so their constructors find its
// strings ready.
JobTableStore JobTable __attribute__((init_priority(1003)));
OutputMode g_CurrentOutputMode = OutputMode::NewFile;

namespace {

CString OutputFor(const CString& input, OutputMode mode) {
  return mode == OutputMode::NewFile ? MakeTrimOutputName(input) : input;
}

}  // namespace

void ClearJobs() { JobTable.count = 0; }

PickResult AddPickedFile(const CString& path) {
  if (JobTable.count >= MAX_JOBS) return PickResult::TableFull;
  // Opened as a trim opens it (without sharing): a file in use is left out.
  std::unique_ptr<File> probe;
  if (DialogFiles().Open(path.GetString(), OpenMode::Read, probe).Failed()) return PickResult::NotOpened;
  probe.reset();

  RomKind kind = RomKind::Nds;
  if (!KindOfPick(path.GetString(), kind)) return PickResult::NotImage;

  const uint32_t slot = JobTable.count;
  JobTable.inputPaths[slot] = path;
  JobTable.kinds[slot] = kind;
  JobTable.outputPaths[slot] = OutputFor(path, g_CurrentOutputMode);
  JobTable.count = slot + 1;
  return PickResult::Added;
}

void SetOutputMode(OutputMode mode) {
  g_CurrentOutputMode = mode;
  // Made from the input path, not from the old output, so switching modes back and forth does not
  // pile up name endings.
  for (uint32_t i = 0; i < JobTable.count; ++i) JobTable.outputPaths[i] = OutputFor(JobTable.inputPaths[i], mode);
}

CString MakeTrimOutputName(const CString& path) { return TrimOutputName(path.GetString()); }
