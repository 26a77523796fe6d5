#pragma once
// CDialog: a modal dialog made from its template with the wide functions, so that
// texts in any language survive whatever the ANSI code page. Messages reach the
// class's message map through the one dialog procedure below.
#include "afx/AfxDDX.h"
#include "afx/AfxWnd.h"

class CDialog : public CWnd {
 public:
  // parent null: the dialog is owned by the application's main window, if any.
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override = default;

  // IDOK, IDCANCEL or what EndDialog was given; -1 when the dialog could not be made.
  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  BOOL EndDialog(int result) const { return ::EndDialog(m_hWnd, result); }
  // Runs DoDataExchange: saveAndValidate TRUE reads the controls, FALSE fills them.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  // Hands the message in hand on to the dialog manager once the handler returns.
  void Default() { m_passToDefault = true; }

  DECLARE_MESSAGE_MAP()

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR ResultOf(UINT message, LRESULT result) const;
  HWND OwnerWindow() const;

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;  // borrowed
  bool m_passToDefault = false;
};
