// RefreshJobLists on real list views, and the taking of a chooser's selection into
// the job table with what is left out counted.
#include <windows.h>
// The Win32 headers below need windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/AfxFileDialog.h"
#include "batch/JobTable.h"
#include "support/TestFiles.h"
#include "ui/JobLists.h"
#include "ui/MainDlgControls.h"
#include "ui/PickFiles.h"

namespace {

using Rows = std::vector<std::string>;

// Reads column 0 of each row, as the zeroed iSubItem asks; text beyond 519 characters is cut.
Rows RowsOf(const CListCtrl& list) {
  Rows rows;
  const int count = list.GetItemCount();
  for (int i = 0; i < count; ++i) {
    char text[MAX_PATH * 2] = {};
    LVITEMA item = {};
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    list.SendMessage(LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
    rows.push_back(text);
  }
  return rows;
}

// Two report-view lists in a window of their own, bound to the dialog's list objects.
class JobLists : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&classes);
    // The window must exist before MakeList runs, as both lists are created as its children. It is
    // never shown.
    m_window = CreateWindowExA(0, "Static", "lists", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
    g_InputList.Attach(MakeList(10));
    g_OutputList.Attach(MakeList(200));
    ClearJobs();
    g_CurrentOutputMode = OutputMode::NewFile;
  }
  // Destroying the parent destroys both lists with it. The global list objects are then detached,
  // so that they do not carry dead handles into the next test's Attach.
  void TearDown() override {
    DestroyWindow(m_window);
    g_InputList.Detach();
    g_OutputList.Detach();
    ClearJobs();
  }
  HWND MakeList(int y) const {
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, y, 580, 150, m_window,
                                nullptr, nullptr, nullptr);
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH;
    column.cx = 360;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    return list;
  }
  // Fills the table directly, with _Trim output names whatever the current mode is. There is no
  // capacity check, so inputs may hold at most MAX_JOBS paths.
  static void SetJobs(const Rows& inputs) {
    ClearJobs();
    for (const std::string& input : inputs) {
      JobTable.inputPaths[JobTable.count] = input.c_str();
      JobTable.outputPaths[JobTable.count] = MakeTrimOutputName(input.c_str());
      ++JobTable.count;
    }
  }

  HWND m_window = nullptr;
};

// The names are deliberately out of alphabetical order, so a list that sorted its rows would fail.
TEST_F(JobLists, RowsFollowTheTableInOrder) {
  SetJobs({"C:\\r\\b.nds", "C:\\r\\a.gba", "C:\\r\\c.nds"});
  RefreshJobLists(true, true);
  EXPECT_EQ(RowsOf(g_InputList), (Rows{"C:\\r\\b.nds", "C:\\r\\a.gba", "C:\\r\\c.nds"}));
  EXPECT_EQ(RowsOf(g_OutputList), (Rows{"C:\\r\\b_Trim.nds", "C:\\r\\a_Trim.gba", "C:\\r\\c_Trim.nds"}));

  // A redraw replaces the rows; it never adds to them.
  SetJobs({"C:\\r\\z.nds"});
  RefreshJobLists(true, true);
  EXPECT_EQ(RowsOf(g_InputList), (Rows{"C:\\r\\z.nds"}));
  EXPECT_EQ(RowsOf(g_OutputList), (Rows{"C:\\r\\z_Trim.nds"}));
}

TEST_F(JobLists, OutputsOnlyLeavesTheInputListAlone) {
  SetJobs({"C:\\r\\a.nds", "C:\\r\\b.nds"});
  RefreshJobLists(true, true);
  SetOutputMode(OutputMode::OverWrite);
  // Changed only after SetOutputMode has worked out the outputs, so the new path can reach neither
  // list unless the inputs are redrawn.
  JobTable.inputPaths[0] = "C:\\changed.nds";  // shows whether the input list is redrawn
  RefreshJobLists(false, true);
  EXPECT_EQ(RowsOf(g_InputList), (Rows{"C:\\r\\a.nds", "C:\\r\\b.nds"}));
  EXPECT_EQ(RowsOf(g_OutputList), (Rows{"C:\\r\\a.nds", "C:\\r\\b.nds"}));
}

TEST_F(JobLists, AnEmptyTableEmptiesTheLists) {
  SetJobs({"C:\\r\\a.nds"});
  RefreshJobLists(true, true);
  ClearJobs();
  RefreshJobLists(true, true);
  EXPECT_TRUE(RowsOf(g_InputList).empty());
  EXPECT_TRUE(RowsOf(g_OutputList).empty());
}

TEST_F(JobLists, AFullTableIsListedWhole) {
  Rows inputs;
  for (uint32_t i = 0; i < MAX_JOBS; ++i) inputs.push_back("C:\\roms\\game" + std::to_string(i) + ".nds");
  SetJobs(inputs);
  const DWORD start = GetTickCount();
  RefreshJobLists(true, true);
  const DWORD elapsed = GetTickCount() - start;
  // The time is recorded and printed but not checked, so a slow machine does not fail the test.
  RecordProperty("refresh_ms_10000_jobs", static_cast<int>(elapsed));
  std::printf("both lists of %u jobs redrawn in %lu ms\n", MAX_JOBS, elapsed);
  const Rows rows = RowsOf(g_InputList);
  ASSERT_EQ(rows.size(), MAX_JOBS);
  EXPECT_EQ(rows.front(), inputs.front());
  EXPECT_EQ(rows.back(), inputs.back());
  EXPECT_EQ(g_OutputList.GetItemCount(), static_cast<int>(MAX_JOBS));
  // Scrolled along with the insertions: the newest rows are in sight.
  const LRESULT top = g_InputList.SendMessage(LVM_GETTOPINDEX, 0, 0);
  const LRESULT perPage = g_InputList.SendMessage(LVM_GETCOUNTPERPAGE, 0, 0);
  // LVM_GETCOUNTPERPAGE counts fully visible rows only, and the - 1 leaves one row of slack. With
  // 10000 jobs and 7 rows per page, a top index of 9992 is just enough, while a list still at the
  // top gives 7 and fails.
  EXPECT_GE(top + perPage, static_cast<LRESULT>(MAX_JOBS) - 1) << "top row " << top;
}

// A selection buffer as the chooser leaves it for several files of one folder.
std::string Selection(const std::string& folder, const std::vector<std::string>& names) {
  // The folder comes first, then the bare names, each ended by a NUL, and one more NUL closes the
  // list. Folder C:\r with a.nds and b.nds gives C:\r, NUL, a.nds, NUL, b.nds, NUL, NUL.
  std::string buffer = folder + '\0';
  for (const std::string& name : names) buffer += name + '\0';
  return buffer + '\0';
}

// Hands a ready-made selection to TakeSelection through a chooser that is never opened. The buffer
// is taken by value because lpstrFile needs writable memory that lives until TakeSelection
// returns.
PickCounts Take(std::string buffer) {
  CFileDialog chooser(TRUE, "*.*", nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY, "*.nds,*.gba|*.nds;*.gba||");
  chooser.m_ofn.lpstrFile = &buffer[0];
  chooser.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  return TakeSelection(chooser);
}

TEST(TakeSelection, CountsWhatIsTakenAndWhatIsNoImage) {
  ScratchFolder dir;
  for (const char* name : {"a.nds", "b.txt", "c.gba", "d.bin"}) WriteFileBytes(dir / name, Pattern(64));
  ClearJobs();
  // Of the five names two are taken and two are no images. missing.nds has an image's ending but
  // no file behind it, so it appears in none of the three counts.
  const PickCounts counts = Take(Selection(dir.path(), {"a.nds", "b.txt", "missing.nds", "c.gba", "d.bin"}));
  EXPECT_EQ(counts.added, 2u);
  EXPECT_EQ(counts.notImage, 2u);
  EXPECT_EQ(counts.tableFull, 0u);
  ASSERT_EQ(JobTable.count, 2u);
  EXPECT_EQ(JobTable.inputPaths[0], (dir / "a.nds").c_str());
  EXPECT_EQ(JobTable.inputPaths[1], (dir / "c.gba").c_str());
  ClearJobs();
}

TEST(TakeSelection, PathsBeyondTheTablesCapacityAreCountedNotWritten) {
  ScratchFolder dir;
  for (const char* name : {"a.nds", "b.nds", "c.nds"}) WriteFileBytes(dir / name, Pattern(64));
  ClearJobs();
  // Only the count is moved, which leaves a single free slot without filling the others. a.nds
  // goes into the last slot, index MAX_JOBS - 1, while b.nds and c.nds are only counted as
  // tableFull.
  JobTable.count = MAX_JOBS - 1;  // as after 9999 files
  const PickCounts counts = Take(Selection(dir.path(), {"a.nds", "b.nds", "c.nds"}));
  EXPECT_EQ(counts.added, 1u);
  EXPECT_EQ(counts.tableFull, 2u);
  EXPECT_EQ(JobTable.count, MAX_JOBS);
  EXPECT_EQ(JobTable.inputPaths[MAX_JOBS - 1], (dir / "a.nds").c_str());
  // Brings the count back down, so that later tests do not start with a table that looks full.
  ClearJobs();
}

}  // namespace
