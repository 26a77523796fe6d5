/*
 * Keeps the pointer to the application object and drives its life. The constructor registers the
 * object, so it must exist before AfxWinMain looks it up; then InitInstance decides whether Run
 * pumps messages until the program quits.
 */
#include "afx/AfxWinApp.h"

#include "afx/AfxInstance.h"

namespace {
CWinApp* g_theApp = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp() { g_theApp = this; }

CWinApp::~CWinApp() {
  // Only the registered object clears the pointer; another one's end leaves it alone.
  if (g_theApp == this) g_theApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  MSG message;
  // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return ExitInstance();
}

int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id)); }

// No help file comes with the program, so there is nothing to open.
void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return g_theApp; }

CWnd* AfxGetMainWnd() { return g_theApp ? g_theApp->m_pMainWnd : nullptr; }

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->m_hInstance = instance;
  // ExitInstance runs here too, and its value becomes the result.
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
