#pragma once
// The files of one drop onto a window (WM_DROPFILES). The object owns the drop and
// finishes it (DragFinish) when it goes.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "afx/AfxString.h"

class CDroppedFiles {
 public:
  explicit CDroppedFiles(HDROP drop) : m_hDrop(drop) {}
  ~CDroppedFiles() {
    if (m_hDrop) DragFinish(m_hDrop);
  }
  CDroppedFiles(const CDroppedFiles&) = delete;
  CDroppedFiles& operator=(const CDroppedFiles&) = delete;

  UINT GetCount() const { return DragQueryFileA(m_hDrop, 0xFFFFFFFF, nullptr, 0); }
  // The full path of file index, in the ANSI code page; "" when there is none.
  CString GetPath(UINT index) const;

 private:
  HDROP m_hDrop;  // owned
};
