#pragma once
// CWinApp: the program's one application object. Built by static construction; the
// program's WinMain hands over to AfxWinMain, which runs InitInstance and, when that
// succeeds, the message loop.
#include <windows.h>

#include "afx/AfxWnd.h"

#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

class CWinApp : public CCmdTarget {
 public:
  CWinApp();
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // FALSE ends the program without a message loop.
  virtual BOOL InitInstance();
  virtual int Run();
  virtual int ExitInstance();

  // The icon of the resource module, in the system's large icon size.
  HICON LoadIcon(UINT id) const;
  // The static 3D-control support of Windows 3.x; on 4.0 and later a success that does nothing.
  BOOL Enable3dControlsStatic();
  void OnHelp();

  HINSTANCE m_hInstance = nullptr;
  CWnd* m_pMainWnd = nullptr;  // borrowed: the main window's object belongs to InitInstance

  DECLARE_MESSAGE_MAP()
};

// The application object, or null before it is built and after it is gone.
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
