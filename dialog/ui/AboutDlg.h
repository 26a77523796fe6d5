#pragma once
// The About box, opened from the main dialog's system menu.
#include "afx/AfxDialog.h"
#include "res/resource.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {}
  ~CAboutDlg() override = default;

 protected:
  void DoDataExchange(CDataExchange*) override {}

  DECLARE_MESSAGE_MAP()
};
