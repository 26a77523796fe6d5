/*
 * Runs a modal dialog from its template and steers window messages to the object's message map.
 * DoModal passes the object's address to DialogProc, which stores it in the window at
 * WM_INITDIALOG and finds it there for later messages. Dispatch tries the dialog's own map, then
 * for commands the application's, and turns the outcome into what a dialog procedure returns.
 * EndDialog, called by the OK and Cancel handlers, is what lets DoModal return.
 */
#include "afx/AfxDialog.h"

#include "afx/AfxInstance.h"
#include "afx/AfxWinApp.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

INT_PTR CDialog::DoModal() {
  const INT_PTR result = DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), OwnerWindow(),
                                         &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  // The window is destroyed by now, so the old handle must not be used again.
  m_hWnd = nullptr;
  return result;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

HWND CDialog::OwnerWindow() const {
  if (m_pParentWnd) return m_pParentWnd->GetSafeHwnd();
  const CWnd* main = AfxGetMainWnd();
  // A dialog that is itself the main window cannot be its own owner.
  return main && main != this ? main->GetSafeHwnd() : nullptr;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Set before Dispatch calls OnInitDialog, whose data exchange looks up controls in this
    // window.
    reinterpret_cast<CDialog*>(lParam)->m_hWnd = window;
    SetWindowLongPtrW(window, DWLP_USER, lParam);
  }
  CDialog* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  if (!dialog) return FALSE;  // the messages before WM_INITDIALOG
  try {
    return dialog->Dispatch(message, wParam, lParam);
  } catch (...) {
    return FALSE;  // nothing may unwind through the dialog manager
  }
}

INT_PTR CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  // A handler may run a modal loop that dispatches further messages here.
  const bool outerPass = m_passToDefault;
  m_passToDefault = false;
  LRESULT result = 0;
  bool handled = OnWndMsg(message, wParam, lParam, result);
  // Commands the dialog does not handle go on to the application, as menus' do.
  if (!handled && message == WM_COMMAND && AfxGetApp())
    handled = AfxGetApp()->OnWndMsg(message, wParam, lParam, result);
  // Read before the outer message's flag is put back, so a nested message's Default() call affects
  // only itself.
  const bool passOn = !handled || m_passToDefault;
  m_passToDefault = outerPass;
  return passOn ? FALSE : ResultOf(message, result);
}

// Most results travel in DWLP_MSGRESULT; these few are the dialog procedure's own.
INT_PTR CDialog::ResultOf(UINT message, LRESULT result) const {
  switch (message) {
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return result;
    default:
      // The dialog manager takes the result from this slot when the procedure returns TRUE.
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
      return TRUE;
  }
}
