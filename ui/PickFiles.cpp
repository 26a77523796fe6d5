/*
 * Takes the files picked in the chooser as jobs and tells the user what was left out.
 * TakeSelection hands each path to AddPickedFile and tallies the answers, and TellLeftOut turns
 * that tally into at most one message box.
 */
#include "ui/PickFiles.h"

#include "batch/JobTable.h"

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

}  // namespace

PickCounts TakeSelection(const CFileDialog& chooser) {
  PickCounts counts;
  POSITION position = chooser.GetStartPosition();
  while (position) CountResult(AddPickedFile(chooser.GetNextPathName(position)), counts);
  return counts;
}

void TellLeftOut(HWND owner, const PickCounts& counts) {
  CString text;
  // Each reason adds its own line: 3 files beyond the limit and 2 of another kind give one box
  // with two lines.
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
  // The text is still empty when both counts are zero, and then no box appears.
  if (!text.IsEmpty()) MessageBoxA(owner, text, PICK_CAPTION, MB_OK | MB_ICONINFORMATION);
}

void TellSelectionTooLarge(HWND owner) {
  MessageBoxA(owner, "Too many files were picked at once: their names do not fit.\nPick fewer files at a time.",
              PICK_CAPTION, MB_OK | MB_ICONWARNING);
}
