/*
 * Feeds picked or dropped paths one at a time to AddPickedFile and tallies its answers in a
 * PickCounts, from which the closing message is built. A drop first goes through
 * ExpandDroppedFolders, so that only file paths reach TakePaths. Nothing here empties the job
 * table: the dialog calls ClearJobs before either Take function.
 */
#include "ui/PickFiles.h"

#include <algorithm>

#include "batch/AnsiFiles.h"
#include "batch/JobTable.h"
#include "core/ImageNames.h"

using namespace romtrim;

char g_SelectBuffer[SELECT_BUFFER_SIZE];

namespace {

const char* const PICK_CAPTION = "Mult-Input";

void CountResult(PickResult result, PickCounts& counts) {
  switch (result) {
    case PickResult::Added:
      ++counts.added;
      break;
    case PickResult::NotImage:
      ++counts.notImage;
      break;
    case PickResult::TableFull:
      ++counts.tableFull;
      break;
    case PickResult::NotOpened:
      break;  // skipped without a word, as files in use are
  }
}

// Any answer but Yes, a failed query included, counts as not a folder: the path then goes on as a
// file, and the error is dropped.
bool IsFolder(const CString& path) {
  SystemError error;
  return DialogFiles().IsFolder(path.GetString(), error) == Answer::Yes;
}

// The order the system lists names in, folded by its own locale's rule.
int SystemFold(const char* a, const char* b) { return lstrcmpiA(a, b); }

bool ByName(const CString& a, const CString& b) { return NameBefore(a.GetString(), b.GetString(), SystemFold); }

// The folder's own image files, sorted by name; a link is not followed, as in the
// command line's walk.
void AppendFolderImages(const CString& folder, std::vector<CString>& paths) {
  // A root such as "C:\" already ends in a separator and is kept; "C:\roms" becomes "C:\roms\".
  const CString prefix = EndsInSeparator(folder) ? folder : folder + "\\";
  std::vector<CString> names;
  std::vector<FolderEntry> entries;
  DialogFiles().ListFolder(folder.GetString(), entries);  // what could be read of it
  for (const FolderEntry& entry : entries)
    if (!entry.isFolder && !entry.isLink && IsListedImageName(entry.name.c_str())) names.push_back(entry.name.c_str());
  // Sorts this folder's names alone, so the paths gathered from earlier drop entries keep their
  // places.
  std::sort(names.begin(), names.end(), ByName);
  for (const CString& name : names) paths.push_back(prefix + name);
}

}  // namespace

PickCounts TakeSelection(const CFileDialog& chooser) {
  PickCounts counts;
  POSITION position = chooser.GetStartPosition();
  while (position) CountResult(AddPickedFile(chooser.GetNextPathName(position)), counts);
  return counts;
}

PickCounts TakePaths(const std::vector<CString>& paths) {
  PickCounts counts;
  for (const CString& path : paths) CountResult(AddPickedFile(path), counts);
  return counts;
}

// Files dropped directly pass unfiltered, so a wrong type is counted later as notImage. Inside a
// folder it is skipped here uncounted: two images among five files give two paths and no message
// about the other three.
std::vector<CString> ExpandDroppedFolders(const std::vector<CString>& dropped) {
  std::vector<CString> paths;
  for (const CString& path : dropped) {
    if (IsFolder(path))
      AppendFolderImages(path, paths);
    else
      paths.push_back(path);
  }
  return paths;
}

void TellLeftOut(HWND owner, const PickCounts& counts) {
  CString text;
  if (counts.tableFull) {
    CString line;
    line.Format("%u of the picked files were left out: at most %u files can be trimmed at once.\n", counts.tableFull,
                MAX_JOBS);
    text += line;
  }
  if (counts.notImage) {
    CString line;
    line.Format("%u of the picked files were left out: only .nds and .gba images can be trimmed.\n", counts.notImage);
    text += line;
  }
  // Both reasons share one box; files that could not be opened have no count and bring up none.
  if (!text.IsEmpty()) MessageBoxA(owner, text, PICK_CAPTION, MB_OK | MB_ICONINFORMATION);
}

void TellSelectionTooLarge(HWND owner) {
  MessageBoxA(owner, "Too many files were picked at once: their names do not fit.\nPick fewer files at a time.",
              PICK_CAPTION, MB_OK | MB_ICONWARNING);
}
