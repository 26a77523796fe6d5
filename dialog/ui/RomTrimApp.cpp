#include "ui/RomTrimApp.h"

#include <windows.h>
// The Win32 headers below need windows.h first.
#include <commctrl.h>

#include "afx/AfxCompat.h"
#include "afx/AfxInstance.h"
#include "skin/SkinKit.h"
#include "ui/RomTrimDlg.h"

// Built first of the program's static objects: before the control objects and the job table.
CRomTrimApp theApp __attribute__((init_priority(1001)));

BEGIN_MESSAGE_MAP(CRomTrimApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

namespace {

void RegisterCommonControls() {
  INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&classes);
}

// The kit hooks this thread, so it must start before the thread makes any window.
void StartSkin() {
  SkinInitThread(AfxGetInstanceHandle());
  SkinLoadFromResource(AfxGetInstanceHandle(), "VOZORO", "SKINMAGIC");
  SkinSetDialogSection("Dialog");
}

}  // namespace

BOOL CRomTrimApp::InitInstance() {
  RegisterCommonControls();
  AfxEnableControlContainer();
  Enable3dControlsStatic();
  StartSkin();

  CRomTrimDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;  // the dialog object goes with this scope
  return FALSE;
}
