#pragma once
#include "afx/AfxWnd.h"

// CPaintDC: owns one BeginPaint/EndPaint pair on a window for its lifetime.
class CPaintDC {
 public:
  explicit CPaintDC(CWnd* window) : m_hWnd(window->GetSafeHwnd()) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }
  ~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON icon) const { return ::DrawIcon(m_hDC, x, y, icon); }

  HDC m_hDC;
  PAINTSTRUCT m_ps = {};

 private:
  HWND m_hWnd;  // borrowed
};
