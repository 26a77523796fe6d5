#pragma once
// Taking a confirmed chooser selection, or the files dropped onto the dialog, into
// the job table, and telling the user what was left out of it.
#include <cstdint>
#include <vector>

#include "afx/AfxFileDialog.h"

// The chooser's result buffer: large enough for thousands of names at once.
constexpr DWORD SELECT_BUFFER_SIZE = 512000;
extern char g_SelectBuffer[SELECT_BUFFER_SIZE];

struct PickCounts {
  uint32_t added = 0;
  uint32_t notImage = 0;   // names that end in neither "NDS" nor "GBA"
  uint32_t tableFull = 0;  // paths beyond the table's capacity
};

// Hands every path of the selection to AddPickedFile, in the chooser's order.
PickCounts TakeSelection(const CFileDialog& chooser);
// The same for the paths of a drop, in the order given.
PickCounts TakePaths(const std::vector<CString>& paths);
// The paths of a drop in its order, each folder replaced by its own .nds and .gba
// files (not its subfolders'), sorted by name.
std::vector<CString> ExpandDroppedFolders(const std::vector<CString>& dropped);
// One message box, owned by owner, when anything picked was left out for a reason
// the user can act on; nothing otherwise.
void TellLeftOut(HWND owner, const PickCounts& counts);
void TellSelectionTooLarge(HWND owner);
