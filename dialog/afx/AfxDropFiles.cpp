/*
 * Reads one dropped path in two calls: its length, then its characters and terminating null.
 */
#include "afx/AfxDropFiles.h"

#include <string>

CString CDroppedFiles::GetPath(UINT index) const {
  const UINT length = DragQueryFileA(m_hDrop, index, nullptr, 0);
  if (length == 0) return CString();
  std::string path(length + 1, '\0');
  path.resize(DragQueryFileA(m_hDrop, index, &path[0], length + 1));
  return CString(path);
}
