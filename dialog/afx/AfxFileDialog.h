#pragma once
// CFileDialog: the open-file common dialog, Explorer style. The caller may point
// m_ofn.lpstrFile at a buffer of its own for large multiple selections.
#include <windows.h>
// The Win32 headers below need windows.h first.
#include <cderr.h>
#include <commdlg.h>

#include <string>

#include "afx/AfxString.h"
#include "afx/AfxWnd.h"

// True when the folder path ends in "\" or "/" as a whole character, not as the
// trail byte of a double-byte character of the ANSI code page.
bool EndsInSeparator(const char* folder);

// A place in a chooser's selection; null past the last path.
struct AfxSelectionPosition;
using POSITION = AfxSelectionPosition*;

class CFileDialog {
 public:
  // filter: pairs of "text|pattern|", ended by one more "|". The chooser adds
  // OFN_ENABLEHOOK, OFN_ENABLESIZING and, on Windows 4.0 and later, OFN_EXPLORER.
  CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
              CWnd* parent = nullptr);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK when the user confirmed a selection, IDCANCEL otherwise (see ExtendedError).
  INT_PTR DoModal();
  // The common dialog's error after a DoModal that did not give IDOK; 0 for a cancel.
  DWORD ExtendedError() const { return m_extendedError; }

  // The selection's paths in the chooser's order: folder + "\" + name for several.
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& position) const;

  OPENFILENAMEA m_ofn;

 private:
  static UINT_PTR CALLBACK HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  const char* Selection() const { return m_ofn.lpstrFile; }

  BOOL m_openFileDialog;
  std::string m_filter;  // "|" turned into NUL
  std::string m_defaultExtension;
  char m_fileName[MAX_PATH] = {};
  CWnd* m_pParentWnd;  // borrowed
  DWORD m_extendedError = 0;
};
