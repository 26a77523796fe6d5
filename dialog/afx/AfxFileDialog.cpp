/*
 * Runs the common open or save dialog and turns its answer into full paths. The constructor fills
 * m_ofn with pointers into the object's own members, so those strings must stay unchanged while
 * the structure is in use. DoModal then lets the dialog write its selection through lpstrFile, and
 * GetStartPosition and GetNextPathName walk that buffer in place, a position being a plain pointer
 * into it.
 */
#include "afx/AfxFileDialog.h"

#include <cstring>

#include "afx/AfxCompat.h"
#include "afx/AfxWinApp.h"

bool EndsInSeparator(const char* folder) {
  const size_t length = std::strlen(folder);
  if (length == 0) return false;
  // CharPrevA steps back one whole character; if that character has two bytes, last + 1 falls
  // short of the end, so a trail byte equal to "\" is not taken for a separator.
  const char* last = CharPrevA(folder, folder + length);
  return (last + 1 == folder + length) && (*last == '\\' || *last == '/');
}

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_ofn(), m_openFileDialog(openFileDialog), m_pParentWnd(parent) {
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.Flags = flags | OFN_ENABLEHOOK | OFN_ENABLESIZING;
  if (AfxHasBuiltIn3dControls()) m_ofn.Flags |= OFN_EXPLORER;
  m_ofn.lpfnHook = &CFileDialog::HookProc;
  m_ofn.hInstance = nullptr;
  if (defaultExtension) {
    m_defaultExtension = defaultExtension;
    m_ofn.lpstrDefExt = m_defaultExtension.c_str();
  }
  // lstrcpynA cuts a longer name to MAX_PATH - 1 bytes and still ends it with NUL.
  if (fileName) lstrcpynA(m_fileName, fileName, MAX_PATH);
  m_ofn.lpstrFile = m_fileName;
  m_ofn.nMaxFile = MAX_PATH;
  if (filter) {
    m_filter = filter;
    // "Text|*.txt|" becomes "Text", NUL, "*.txt", NUL; the string's own terminator supplies the
    // second NUL that ends the list.
    for (char& ch : m_filter)
      if (ch == '|') ch = '\0';
    m_ofn.lpstrFilter = m_filter.c_str();
  }
}

// The chooser draws and behaves as the system makes it; the hook only has to exist.
UINT_PTR CALLBACK CFileDialog::HookProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

INT_PTR CFileDialog::DoModal() {
  if (m_pParentWnd) {
    m_ofn.hwndOwner = m_pParentWnd->GetSafeHwnd();
  } else if (const CWnd* main = AfxGetMainWnd()) {
    m_ofn.hwndOwner = main->GetSafeHwnd();
  }
  const BOOL confirmed = m_openFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  // Read at once, as a later common dialog call would replace the error.
  m_extendedError = confirmed ? 0 : CommDlgExtendedError();
  return confirmed ? IDOK : IDCANCEL;
}

POSITION CFileDialog::GetStartPosition() const {
  const char* selection = Selection();
  if (!selection || selection[0] == '\0') return nullptr;
  return reinterpret_cast<POSITION>(const_cast<char*>(selection));
}

// With "C:\dir", NUL, "a.txt", NUL, "b.txt", NUL, NUL, the first call starts at offset 0, skips to
// 7, leaves position at 13 and returns "C:\dir\a.txt"; the second returns "C:\dir\b.txt" and sets
// position to null. Position must not be null on entry.
CString CFileDialog::GetNextPathName(POSITION& position) const {
  const char* selection = Selection();
  const char* here = reinterpret_cast<const char*>(position);
  const size_t folderLength = std::strlen(selection);
  // One file: its full path, then a second NUL.
  if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) || selection[folderLength + 1] == '\0') {
    position = nullptr;
    return CString(selection);
  }
  if (here == selection) here += folderLength + 1;  // from the folder to the first name
  const char* next = here + std::strlen(here) + 1;
  position = (*next == '\0') ? nullptr : reinterpret_cast<POSITION>(const_cast<char*>(next));
  CString path(selection);
  // A root such as "C:\" already has its separator.
  if (!EndsInSeparator(selection)) path += '\\';
  return path + here;
}
