// The main dialog run modally inside the test process, where its system menu,
// icons and bound control objects can be read directly (Wine does not hand those
// out to other processes).
#include <windows.h>
// The Win32 headers below need windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "afx/AfxInstance.h"
#include "batch/JobTable.h"
#include "res/resource.h"
#include "ui/MainDlgControls.h"
#include "ui/RomTrimDlg.h"

namespace {

// Runs probe on the dialog once OnInitDialog has set it up, then ends the dialog.
class ProbedDialog : public CRomTrimDlg {
 public:
  explicit ProbedDialog(std::function<void(ProbedDialog&)> probe) : m_probe(std::move(probe)) {}
  HICON Icon() const { return m_hIcon; }
  HWND Window() const { return m_hWnd; }

 protected:
  // The base class sets the dialog up first, so the probe finds the controls already created and
  // bound. EndDialog during initialisation makes DoModal return IDCANCEL with no input from
  // anyone. An ASSERT that fails inside a probe returns only from the probe, so EndDialog still
  // runs and the test cannot hang on an open dialog.
  BOOL OnInitDialog() override {
    const BOOL result = CRomTrimDlg::OnInitDialog();
    m_probe(*this);
    EndDialog(IDCANCEL);
    return result;
  }

 private:
  std::function<void(ProbedDialog&)> m_probe;
};

// Runs probe inside a real modal dialog and returns when that dialog has ended. The list view and
// progress classes must be registered before DoModal, because a template naming an unknown class
// does not open; the static does this once per process.
void RunProbe(std::function<void(ProbedDialog&)> probe) {
  static const bool registered = [] {
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    return InitCommonControlsEx(&classes) != FALSE;
  }();
  ASSERT_TRUE(registered);
  // Set from inside the dialog, so a probe that was never called fails the test instead of passing
  // with no checks made.
  bool ran = false;
  ProbedDialog dialog([&](ProbedDialog& d) {
    ran = true;
    probe(d);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(ran) << "the dialog did not open";
}

// Looks the item up by position and cuts its text at 127 characters; an item without text gives an
// empty string.
std::wstring MenuText(HMENU menu, int position) {
  wchar_t text[128] = {};
  GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
  return text;
}

TEST(MainDialogInProcess, SystemMenuEndsWithASeparatorAndTheAboutEntry) {
  RunProbe([](ProbedDialog& d) {
    // FALSE asks for the window's own menu; TRUE would reset it to the standard one and drop the
    // added entries.
    HMENU menu = GetSystemMenu(d.Window(), FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = GetMenuItemCount(menu);
    // Keeps count - 2 a valid position. For a missing item GetMenuState returns all bits set,
    // which would pass the separator check below.
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(MenuText(menu, count - 1), L"关于 Tarsin Kelvo Trim Tool(&A)...");
  });
}

TEST(MainDialogInProcess, ProgramIconIsTheWindowsBigSmallAndDragIcon) {
  RunProbe([](ProbedDialog& d) {
    ASSERT_NE(d.Icon(), nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(d.Window(), WM_GETICON, ICON_BIG, 0)), d.Icon());
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(d.Window(), WM_GETICON, ICON_SMALL, 0)), d.Icon());
    // A dialog procedure returns this one's result itself, not through DWLP_MSGRESULT.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(d.Window(), WM_QUERYDRAGICON, 0, 0)), d.Icon());
  });
}

TEST(MainDialogInProcess, ControlObjectsAreBoundAndTheWindowKnown) {
  RunProbe([](ProbedDialog& d) {
    EXPECT_EQ(g_hMainDlg, d.Window());
    const struct {
      const CWnd& object;
      int id;
    } bindings[] = {{g_Progress, IDC_PROGRESS},
                    {g_OverWriteRadio, IDC_OVERWRITE},
                    {g_NewFileRadio, IDC_NEW_FILE},
                    {g_OutputList, IDC_OUTPUT_LIST},
                    {g_InputList, IDC_INPUT_LIST}};
    for (const auto& binding : bindings) {
      // Checked apart from the comparison below: an unbound object and a missing control would
      // both give null and compare equal.
      EXPECT_NE(binding.object.GetSafeHwnd(), nullptr) << binding.id;
      EXPECT_EQ(binding.object.GetSafeHwnd(), GetDlgItem(d.Window(), binding.id)) << binding.id;
    }
  });
}

TEST(MainDialogInProcess, OpensInNewFileModeWhateverCameBefore) {
  // Starts from the opposite mode, so the checks pass only if opening the dialog sets the mode
  // back.
  g_CurrentOutputMode = OutputMode::OverWrite;
  RunProbe([](ProbedDialog&) {
    EXPECT_EQ(g_CurrentOutputMode, OutputMode::NewFile);
    EXPECT_EQ(g_NewFileRadio.GetCheck(), BST_CHECKED);
    EXPECT_EQ(g_OverWriteRadio.GetCheck(), BST_UNCHECKED);
  });
}

TEST(MainDialogInProcess, EachListHasOneFullRowColumn) {
  RunProbe([](ProbedDialog&) {
    const struct {
      const CListCtrl& list;
      const char* heading;
    } lists[] = {{g_InputList, "Input game"}, {g_OutputList, "Output game"}};
    for (const auto& l : lists) {
      char text[64] = {};
      LVCOLUMNA column = {};
      column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
      column.pszText = text;
      column.cchTextMax = sizeof(text);
      ASSERT_TRUE(l.list.SendMessage(LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column))) << l.heading;
      EXPECT_STREQ(text, l.heading);
      EXPECT_EQ(column.cx, 360);
      // LVCFMT_LEFT is 0, so the justification bits are masked out and compared; a plain bit test
      // could not show it.
      EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
      HWND header = reinterpret_cast<HWND>(l.list.SendMessage(LVM_GETHEADER, 0, 0));
      EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 1) << l.heading;
      EXPECT_TRUE(l.list.SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT) << l.heading;
    }
  });
}

}  // namespace
