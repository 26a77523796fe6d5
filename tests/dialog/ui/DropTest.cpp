// Files dropped onto the main dialog, as Explorer drops them: a WM_DROPFILES whose
// HDROP is a DROPFILES block in global memory of the dialog's own process. The dialog
// runs modally on a thread of its own, as on the program's UI thread, from the
// program's own resources, under Xvfb.
#include <windows.h>
// The Win32 headers below need windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <string>
#include <vector>

#include "batch/JobTable.h"
#include "res/resource.h"
#include "support/BoxWatcher.h"
#include "support/Links.h"
#include "support/TestFiles.h"
#include "ui/RomTrimDlg.h"

namespace {

using Rows = std::vector<std::string>;
constexpr DWORD kWaitMs = 20000;

// CRomTrimDlg on a thread of its own; the window is known once it has opened.
class DialogThread {
 public:
  DialogThread() {
    m_thread = CreateThread(nullptr, 0, Entry, this, 0, nullptr);
    const DWORD start = GetTickCount();
    while (m_thread && !m_window.load() && GetTickCount() - start < kWaitMs) Sleep(10);
  }
  ~DialogThread() {
    if (!m_thread) return;
    if (HWND window = m_window.load()) PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    WaitForSingleObject(m_thread, kWaitMs);
    CloseHandle(m_thread);
  }
  DialogThread(const DialogThread&) = delete;
  DialogThread& operator=(const DialogThread&) = delete;

  HWND Window() const { return m_window.load(); }

 private:
  class Dialog : public CRomTrimDlg {
   public:
    explicit Dialog(std::atomic<HWND>& window) : m_opened(window) {}

   protected:
    BOOL OnInitDialog() override {
      const BOOL result = CRomTrimDlg::OnInitDialog();
      m_opened = m_hWnd;
      return result;
    }

   private:
    std::atomic<HWND>& m_opened;
  };

  static DWORD WINAPI Entry(LPVOID self) {
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
    Dialog dialog(static_cast<DialogThread*>(self)->m_window);
    dialog.DoModal();
    return 0;
  }

  std::atomic<HWND> m_window{nullptr};
  HANDLE m_thread = nullptr;  // owned
};

// A drop as Explorer makes it: DROPFILES, then the wide paths, each ended by a NUL, and
// one more NUL. The receiver finishes (frees) it.
HDROP MakeDrop(const std::vector<std::string>& paths) {
  std::wstring list;
  for (const std::string& path : paths) {
    std::wstring wide(path.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    list.append(wide.c_str(), length > 0 ? length - 1 : 0);
    list += L'\0';
  }
  list += L'\0';
  const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) return nullptr;
  auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = POINT{40, 40};
  drop->fNC = FALSE;
  drop->fWide = TRUE;
  memcpy(drop + 1, list.data(), list.size() * sizeof(wchar_t));
  GlobalUnlock(block);
  return static_cast<HDROP>(block);
}

Rows ListRows(HWND list) {
  Rows rows;
  const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    char text[1024] = {};
    LVITEMA item = {};
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    rows.push_back(text);
  }
  return rows;
}

// A visible dialog owned by owner with this caption (a message box), or null.
HWND OwnedBox(HWND owner, const std::string& caption) {
  HWND window = nullptr;
  while ((window = FindWindowExA(nullptr, window, "#32770", caption.c_str())) != nullptr)
    if (GetWindow(window, GW_OWNER) == owner && IsWindowVisible(window)) return window;
  return nullptr;
}

template <typename Predicate>
bool WaitFor(Predicate predicate, DWORD timeout = kWaitMs) {
  const DWORD start = GetTickCount();
  while (!predicate()) {
    if (GetTickCount() - start > timeout) return false;
    Sleep(20);
  }
  return true;
}

std::string TrimName(const std::string& path) { return MakeTrimOutputName(path.c_str()).str(); }

Rows TrimNames(const Rows& inputs) {
  Rows outputs;
  for (const std::string& input : inputs) outputs.push_back(TrimName(input));
  return outputs;
}

class DropOnMainDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearJobs();
    ASSERT_NE(m_dialog.Window(), nullptr) << "the dialog did not open";
    m_main = m_dialog.Window();
  }
  void TearDown() override { ClearJobs(); }

  // Drops paths and returns once the dialog has handled the drop, with the boxes it
  // showed meanwhile (each read and dismissed).
  std::vector<SeenBox> Drop(const std::vector<std::string>& paths) const {
    HDROP drop = MakeDrop(paths);
    EXPECT_NE(drop, nullptr);
    BoxWatcher watcher(m_main);
    SendMessageA(m_main, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    return watcher.Boxes();
  }
  Rows InputRows() const { return ListRows(GetDlgItem(m_main, IDC_INPUT_LIST)); }
  Rows OutputRows() const { return ListRows(GetDlgItem(m_main, IDC_OUTPUT_LIST)); }
  bool AcceptsDrops() const { return (GetWindowLongA(m_main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; }
  bool TrimRomEnabled() const { return IsWindowEnabled(GetDlgItem(m_main, IDC_TRIM_ROM)) != FALSE; }

  // Images of the given names in dir; 2 data blocks and 3 blocks of 0xFF fill each.
  static void MakeImages(const std::string& folder, const Rows& names) {
    for (const std::string& name : names) {
      Bytes bytes = Pattern(2048, static_cast<uint32_t>(name.size()));
      bytes.insert(bytes.end(), 3072, 0xFF);
      ASSERT_TRUE(WriteFileBytes(folder + "\\" + name, bytes)) << name;
    }
  }

  ScratchFolder m_dir;  // before the dialog: a batch still running is stopped before its files go
  DialogThread m_dialog;
  HWND m_main = nullptr;
};

TEST_F(DropOnMainDialog, DroppedImagesReplaceThePickInTheDropsOrder) {
  EXPECT_TRUE(AcceptsDrops()) << "set when the dialog opens";
  MakeImages(m_dir.path(), {"first.nds", "c.gba", "a.nds", "B.GBA"});
  EXPECT_TRUE(Drop({m_dir / "first.nds"}).empty());
  ASSERT_EQ(InputRows(), Rows{m_dir / "first.nds"});

  const Rows dropped = {m_dir / "c.gba", m_dir / "a.nds", m_dir / "B.GBA"};
  EXPECT_TRUE(Drop(dropped).empty()) << "no box for a drop of images only";
  EXPECT_EQ(InputRows(), dropped);
  EXPECT_EQ(OutputRows(), TrimNames(dropped));
  ASSERT_EQ(JobTable.count, 3u);
  EXPECT_EQ(JobTable.kinds[0], RomKind::Gba);
  EXPECT_EQ(JobTable.kinds[1], RomKind::Nds);
  EXPECT_EQ(JobTable.kinds[2], RomKind::Gba);
}

// A folder gives its own images, sorted by name whatever their case; not its other
// files, not its subfolders' files, and not a subfolder whose name ends like an image.
TEST_F(DropOnMainDialog, ADroppedFolderGivesItsImagesSortedByName) {
  const std::string folder = m_dir / "roms";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  MakeImages(folder, {"zeta.gba", "Alpha.nds", "mid.GBA", "beta.nds"});
  ASSERT_TRUE(WriteFileBytes(folder + "\\notes.txt", Pattern(100)));
  ASSERT_TRUE(CreateDirectoryA((folder + "\\inner.nds").c_str(), nullptr));
  MakeImages(folder + "\\inner.nds", {"deep.gba"});

  EXPECT_TRUE(Drop({folder}).empty()) << "the folder's other files are not told";
  const Rows images = {folder + "\\Alpha.nds", folder + "\\beta.nds", folder + "\\mid.GBA", folder + "\\zeta.gba"};
  EXPECT_EQ(InputRows(), images);
  EXPECT_EQ(OutputRows(), TrimNames(images));

  // Under OverWrite the outputs are the inputs, as after a pick.
  SendMessageA(GetDlgItem(m_main, IDC_OVERWRITE), BM_CLICK, 0, 0);
  EXPECT_TRUE(Drop({folder}).empty());
  EXPECT_EQ(OutputRows(), images);
  SendMessageA(GetDlgItem(m_main, IDC_NEW_FILE), BM_CLICK, 0, 0);
}

// A link in a dropped folder is not followed: a host link (which Wine lists as a plain
// file) to an image elsewhere is no job, and an OverWrite batch never reaches its target.
TEST_F(DropOnMainDialog, ALinkInADroppedFolderIsNoJob) {
  if (!CanMakeHostLinks()) GTEST_SKIP() << "no host links here";
  const std::string folder = m_dir / "roms";
  const std::string away = m_dir / "away";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(away.c_str(), nullptr));
  MakeImages(folder, {"own.nds"});
  MakeImages(away, {"b.nds"});
  ASSERT_TRUE(MakeHostLink(away + "\\b.nds", folder + "\\l.nds"));
  SendMessageA(GetDlgItem(m_main, IDC_OVERWRITE), BM_CLICK, 0, 0);
  EXPECT_TRUE(Drop({folder}).empty());
  SendMessageA(GetDlgItem(m_main, IDC_NEW_FILE), BM_CLICK, 0, 0);
  EXPECT_TRUE(RemoveHostLink(folder + "\\l.nds"));
  EXPECT_EQ(InputRows(), Rows{folder + "\\own.nds"});
}

// Each folder's images stand where the folder stood in the drop; other files are left
// out and told in the pick's box; a file that cannot be opened is skipped, as in a pick.
TEST_F(DropOnMainDialog, AMixOfFoldersImagesAndOtherFilesTellsWhatWasLeftOut) {
  const std::string folder = m_dir / "set";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  MakeImages(folder, {"two.gba", "one.nds"});
  MakeImages(m_dir.path(), {"x.nds", "y.gba"});
  ASSERT_TRUE(WriteFileBytes(m_dir / "readme.txt", Pattern(10)));
  ASSERT_TRUE(WriteFileBytes(m_dir / "data.bin", Pattern(10)));

  const std::vector<SeenBox> boxes =
      Drop({m_dir / "y.gba", m_dir / "readme.txt", folder, m_dir / "missing.gba", m_dir / "data.bin", m_dir / "x.nds"});
  const Rows taken = {m_dir / "y.gba", folder + "\\one.nds", folder + "\\two.gba", m_dir / "x.nds"};
  EXPECT_EQ(InputRows(), taken);
  EXPECT_EQ(OutputRows(), TrimNames(taken));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Mult-Input");
  EXPECT_EQ(boxes[0].text, "2 of the picked files were left out: only .nds and .gba images can be trimmed.\n");
}

// While a batch runs (here: its closing box is up) a drop changes nothing, and the
// dialog does not take drops; both come back when the batch has ended.
TEST_F(DropOnMainDialog, ADropWhileABatchRunsIsRefused) {
  MakeImages(m_dir.path(), {"kept.gba", "other.gba"});
  const Rows kept = {m_dir / "kept.gba"};
  EXPECT_TRUE(Drop(kept).empty());
  ASSERT_EQ(InputRows(), kept);

  PostMessageA(m_main, WM_COMMAND, MAKEWPARAM(IDC_TRIM_ROM, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(m_main, IDC_TRIM_ROM)));
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = OwnedBox(m_main, "OK")) != nullptr; })) << "no closing box";
  EXPECT_FALSE(AcceptsDrops());
  SendMessageA(m_main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({m_dir / "other.gba"})), 0);
  EXPECT_EQ(InputRows(), kept);
  EXPECT_EQ(OutputRows(), TrimNames(kept));
  ASSERT_EQ(JobTable.count, 1u);
  EXPECT_EQ(JobTable.inputPaths[0], (m_dir / "kept.gba").c_str());
  EXPECT_EQ(OwnedBox(m_main, "Mult-Input"), nullptr);

  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  ASSERT_TRUE(WaitFor([&] { return TrimRomEnabled() && AcceptsDrops(); })) << "the batch's end did not bring them back";
  EXPECT_TRUE(PathExists(TrimName(m_dir / "kept.gba")));
  EXPECT_FALSE(PathExists(TrimName(m_dir / "other.gba")));
  EXPECT_TRUE(Drop({m_dir / "other.gba"}).empty());
  EXPECT_EQ(InputRows(), Rows{m_dir / "other.gba"});
}

}  // namespace
