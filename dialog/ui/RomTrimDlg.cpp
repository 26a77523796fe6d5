#include "ui/RomTrimDlg.h"

#include <cstring>

#include "afx/AfxDropFiles.h"
#include "afx/AfxInstance.h"
#include "afx/AfxLoadString.h"
#include "afx/AfxMenu.h"
#include "afx/AfxPaintDC.h"
#include "afx/AfxWinApp.h"
#include "batch/BatchRunner.h"
#include "batch/JobTable.h"
#include "res/resource.h"
#include "ui/AboutDlg.h"
#include "ui/JobLists.h"
#include "ui/MainDlgControls.h"
#include "ui/PickFiles.h"

BEGIN_MESSAGE_MAP(CRomTrimDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_TRIM_ROM, &CRomTrimDlg::OnTrimRom)
ON_BN_CLICKED(IDC_MULT_INPUT, &CRomTrimDlg::OnMultInput)
ON_BN_CLICKED(IDC_NEW_FILE, &CRomTrimDlg::OnNewFile)
ON_BN_CLICKED(IDC_OVERWRITE, &CRomTrimDlg::OnOverWrite)
ON_WM_DROPFILES()
ON_MESSAGE(WM_TRIM_BATCH_ENDED, &CRomTrimDlg::OnTrimBatchEnded)
END_MESSAGE_MAP()

namespace {

// What a running batch turns off: its start, the pick and the mode.
const int BATCH_CONTROLS[] = {IDC_MULT_INPUT, IDC_NEW_FILE, IDC_OVERWRITE, IDC_TRIM_ROM};

void SetUpList(const CListCtrl& list, const char* heading) {
  list.InsertColumn(0, heading, LVCFMT_LEFT, 360, 0);
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

}  // namespace

CRomTrimDlg::CRomTrimDlg(CWnd* parent) : CDialog(IDD_ROMTRIM_DIALOG, parent) {
  m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME)
                        : ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

void CRomTrimDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS, g_Progress);
  DDX_Control(pDX, IDC_OVERWRITE, g_OverWriteRadio);
  DDX_Control(pDX, IDC_NEW_FILE, g_NewFileRadio);
  DDX_Control(pDX, IDC_OUTPUT_LIST, g_OutputList);
  DDX_Control(pDX, IDC_INPUT_LIST, g_InputList);
}

BOOL CRomTrimDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  AddAboutEntry();
  g_hMainDlg = m_hWnd;
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  SetOutputMode(OutputMode::NewFile);
  g_NewFileRadio.SetCheck(BST_CHECKED);
  SetUpList(g_InputList, "Input game");
  SetUpList(g_OutputList, "Output game");
  DragAcceptFiles(m_hWnd, TRUE);  // here, not in the template: images dropped on it are a pick
  return TRUE;
}

void CRomTrimDlg::AddAboutEntry() const {
  const CMenu systemMenu = AfxGetSystemMenu(m_hWnd, FALSE);
  if (!systemMenu.GetSafeHmenu()) return;
  const std::wstring text = AfxLoadStringW(IDS_ABOUTBOX);
  if (text.empty()) return;
  systemMenu.AppendMenu(MF_SEPARATOR);
  systemMenu.AppendMenu(MF_STRING, IDM_ABOUTBOX, text.c_str());
}

void CRomTrimDlg::OnOK() {
  StopTrimBatchAndWait();
  CDialog::OnOK();
}

void CRomTrimDlg::OnCancel() {
  StopTrimBatchAndWait();
  CDialog::OnCancel();
}

void CRomTrimDlg::OnSysCommand(UINT id, LPARAM) {
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  Default();
}

void CRomTrimDlg::OnPaint() {
  if (!IsIconic()) {
    Default();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  const int iconWidth = GetSystemMetrics(SM_CXICON);
  const int iconHeight = GetSystemMetrics(SM_CYICON);
  RECT client;
  GetClientRect(&client);
  const int x = (client.right - client.left - iconWidth + 1) / 2;
  const int y = (client.bottom - client.top - iconHeight + 1) / 2;
  dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CRomTrimDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CRomTrimDlg::OnTrimRom() {
  // One batch at a time, on a table that stays as it is: the controls that start a
  // batch or change the table come back when the batch has ended.
  if (StartTrimBatch(m_hWnd, g_Progress.GetSafeHwnd())) EnableBatchControls(false);
}

LRESULT CRomTrimDlg::OnTrimBatchEnded(WPARAM, LPARAM) {
  EnableBatchControls(true);
  return 0;
}

void CRomTrimDlg::EnableBatchControls(bool enable) {
  // A disabled control keeps no focus: it goes to the input list, so the keyboard still works.
  if (!enable) {
    const HWND focus = ::GetFocus();
    for (int id : BATCH_CONTROLS)
      if (focus == GetDlgItem(id))
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(IDC_INPUT_LIST)), TRUE);
  }
  for (int id : BATCH_CONTROLS) ::EnableWindow(GetDlgItem(id), enable ? TRUE : FALSE);
  DragAcceptFiles(m_hWnd, enable ? TRUE : FALSE);
}

// A click that reaches a disabled control all the same (a message posted to it) is
// refused: the radios show the mode again.
bool CRomTrimDlg::RefusedDuringBatch() const {
  if (!IsTrimBatchRunning()) return false;
  ShowOutputMode();
  return true;
}

void CRomTrimDlg::ShowOutputMode() const {
  const bool overWrite = g_CurrentOutputMode == OutputMode::OverWrite;
  g_NewFileRadio.SetCheck(overWrite ? BST_UNCHECKED : BST_CHECKED);
  g_OverWriteRadio.SetCheck(overWrite ? BST_CHECKED : BST_UNCHECKED);
}

void CRomTrimDlg::OnMultInput() {
  if (RefusedDuringBatch()) return;
  const CString filter("*.nds,*.gba|*.nds;*.gba||");
  CFileDialog chooser(TRUE, "*.*", nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY, filter, nullptr);
  std::memset(g_SelectBuffer, 0, SELECT_BUFFER_SIZE);
  chooser.m_ofn.lpstrFile = g_SelectBuffer;
  chooser.m_ofn.nMaxFile = SELECT_BUFFER_SIZE;
  // The table is replaced only by a confirmed pick; a cancel leaves it as it was.
  if (chooser.DoModal() != IDOK) {
    if (chooser.ExtendedError() == FNERR_BUFFERTOOSMALL) TellSelectionTooLarge(m_hWnd);
    return;
  }
  ClearJobs();
  ShowPick(TakeSelection(chooser));
}

// A drop is a confirmed pick of the dropped images, each folder giving its own.
void CRomTrimDlg::OnDropFiles(HDROP drop) {
  const CDroppedFiles files(drop);
  // Refused as "Mult-Input..." is: the table stays as the running batch took it.
  if (IsTrimBatchRunning()) return;
  std::vector<CString> dropped;
  for (UINT i = 0; i < files.GetCount(); ++i) dropped.push_back(files.GetPath(i));
  const std::vector<CString> paths = ExpandDroppedFolders(dropped);
  ClearJobs();
  ShowPick(TakePaths(paths));
}

void CRomTrimDlg::ShowPick(const PickCounts& counts) const {
  RefreshJobLists(true, true);  // also when nothing was taken: the lists show what will be trimmed
  TellLeftOut(m_hWnd, counts);
}

void CRomTrimDlg::OnNewFile() {
  if (RefusedDuringBatch()) return;
  SetOutputMode(OutputMode::NewFile);
  RefreshJobLists(false, true);
}

void CRomTrimDlg::OnOverWrite() {
  if (RefusedDuringBatch()) return;
  SetOutputMode(OutputMode::OverWrite);
  RefreshJobLists(false, true);
}
