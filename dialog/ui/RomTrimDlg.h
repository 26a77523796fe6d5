#pragma once
// The main dialog: the picked images and their outputs, the output mode, the
// "Trim Rom" button and the batch's progress bar.
#include "afx/AfxDialog.h"
#include "afx/AfxDropFiles.h"

struct PickCounts;

class CRomTrimDlg : public CDialog {
 public:
  explicit CRomTrimDlg(CWnd* parent = nullptr);
  ~CRomTrimDlg() override = default;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // A running batch is stopped, and its worker waited for, before the dialog ends.
  void OnOK() override;
  void OnCancel() override;

  void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnTrimRom();
  void OnMultInput();
  void OnNewFile();
  void OnOverWrite();
  void OnDropFiles(HDROP drop);
  LRESULT OnTrimBatchEnded(WPARAM wParam, LPARAM lParam);

  HICON m_hIcon;

  DECLARE_MESSAGE_MAP()

  void AddAboutEntry() const;
  // "Mult-Input...", the two mode radios and "Trim Rom": off while a batch runs.
  void EnableBatchControls(bool enable);
  bool RefusedDuringBatch() const;
  void ShowOutputMode() const;
  // After a confirmed pick or a drop: both lists, and what was left out.
  void ShowPick(const PickCounts& counts) const;
};
