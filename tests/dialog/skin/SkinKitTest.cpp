// The kit on real dialogs under Wine: which threads it skins, what a person sees, and
// that skinned controls still work. The kit's state is process-wide, so each test sets
// the skin it needs first.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <commdlg.h>  // needs windows.h first
// clang-format on

#include <atomic>
#include <string>
#include <thread>

#include "SkinProbe.h"
#include "SkinTestWindows.h"
#include "skin/SkinKit.h"
#include "skin/SkinWindows.h"
#include "support/HandleCount.h"

namespace {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// The program's three calls, on the calling thread.
void UseSkin(const char* resource, const char* section = "Dialog") {
  ASSERT_TRUE(SkinInitThread(Instance()));
  ASSERT_TRUE(SkinLoadFromResource(Instance(), resource, "SKINMAGIC"));
  ASSERT_TRUE(SkinSetDialogSection(section));
}

COLORREF SystemFace() { return GetSysColor(COLOR_BTNFACE); }

class Dialog {
 public:
  explicit Dialog(const wchar_t* caption = L"Skin test") : m_hwnd(CreateTestDialog(caption, &log)) {}
  ~Dialog() {
    if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  }
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  HWND hwnd() const { return m_hwnd; }
  HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }
  DialogLog log;

 private:
  HWND m_hwnd;
};

// What the program's skin draws on a dialog: gradient, band, frame and buttons.
void ExpectProgramLook(HWND dialog, const DialogLook& look) {
  EXPECT_TRUE(Shows(dialog, FreeNearTop(dialog, look), look.backTop));
  EXPECT_TRUE(Shows(dialog, FreeNearBottom(dialog, look), look.backBottom));
  EXPECT_TRUE(Shows(dialog, OnFrame(dialog), look.frame));
  EXPECT_TRUE(Shows(dialog, OnBand(dialog, look), BandColour(dialog, look)));
  HWND push = GetDlgItem(dialog, kIdPush);
  EXPECT_TRUE(Shows(push, InsideButton(), look.button.face));
  EXPECT_TRUE(Shows(push, OnButtonBorder(push), look.button.border));
}

TEST(SkinKit, TheThreeCallsSkinTheDialogsOfTheThread) {
  UseSkin("VOZORO");
  EXPECT_TRUE(SkinIsThreadHooked(GetCurrentThreadId()));
  EXPECT_TRUE(SkinIsLoaded());
  EXPECT_STREQ(SkinDialogSectionName(), "Dialog");
  Dialog d;
  ASSERT_TRUE(d.hwnd());
  EXPECT_TRUE(SkinIsWindowSkinned(d.hwnd()));
  EXPECT_FALSE(Near(LookOf("VOZORO", "Dialog").backTop, SystemFace()));
  ExpectProgramLook(d.hwnd(), LookOf("VOZORO", "Dialog"));
}

// Statics, radio buttons, check boxes and group boxes are filled with the dialog's own
// background at their place, so they show no box of another colour.
TEST(SkinKit, ControlsOnTheBackgroundShowTheBackgroundAtTheirPlace) {
  UseSkin("VOZORO");
  Dialog d;
  struct Probe {
    const char* what;
    int x, y;  // a point of the control clear of its text and mark, in dialog units
  } probes[] = {{"static", 85, 57}, {"radio", 85, 15}, {"check box", 85, 40}, {"group box", 150, 30}};
  const DialogLook look = LookOf("VOZORO", "Dialog");
  ASSERT_TRUE(Shows(d.hwnd(), FreeNearBottom(d.hwnd(), look), look.backBottom));  // painted
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    POINT on = DialogPoint(d.hwnd(), p.x, p.y);
    POINT free = DialogPoint(d.hwnd(), 220, p.y);
    COLORREF background = ClientPixel(d.hwnd(), free.x, free.y);
    EXPECT_FALSE(Near(background, SystemFace()));
    EXPECT_TRUE(Shows(d.hwnd(), on, background, 2000));
  }
}

TEST(SkinKit, ARepeatedInitIsHarmless) {
  UseSkin("VOZORO");
  EXPECT_TRUE(SkinInitThread(Instance()));
  EXPECT_TRUE(SkinInitThread(Instance()));
  Dialog d;
  SendMessageW(d.Item(kIdPush), BM_CLICK, 0, 0);
  EXPECT_EQ(d.log.Count(kIdPush, BN_CLICKED), 1);
  EXPECT_TRUE(Shows(d.hwnd(), FreeNearTop(d.hwnd(), LookOf("VOZORO", "Dialog")), LookOf("VOZORO", "Dialog").backTop));
}

TEST(SkinKit, SkinnedButtonsRadiosAndCheckBoxesStillWork) {
  UseSkin("VOZORO");
  Dialog d;
  SendMessageW(d.Item(kIdPush), BM_CLICK, 0, 0);
  SendMessageW(d.Item(IDOK), BM_CLICK, 0, 0);
  EXPECT_EQ(d.log.Count(kIdPush, BN_CLICKED), 1);
  EXPECT_EQ(d.log.Count(IDOK, BN_CLICKED), 1);

  SendMessageW(d.Item(kIdRadio2), BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(d.Item(kIdRadio2), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(d.Item(kIdRadio1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(d.log.Count(kIdRadio2, BN_CLICKED), 1);
  SendMessageW(d.Item(kIdRadio1), BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(d.Item(kIdRadio1), BM_GETCHECK, 0, 0), BST_CHECKED);

  // The keyboard: space on the focused check box ticks it.
  HWND check = d.Item(kIdCheck);
  SetFocus(check);
  SendMessageW(check, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageW(check, WM_KEYUP, VK_SPACE, 0xC0000001);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(d.log.Count(kIdCheck, BN_CLICKED), 1);
}

TEST(SkinKit, PushButtonsKeepTheLookThroughPressFocusAndText) {
  UseSkin("VOZORO");
  const DialogLook look = LookOf("VOZORO", "Dialog");
  Dialog d;
  HWND push = d.Item(kIdPush);
  SendMessageW(push, BM_SETSTATE, TRUE, 0);
  EXPECT_TRUE(Shows(push, InsideButton(), look.button.facePressed));
  SendMessageW(push, BM_SETSTATE, FALSE, 0);
  EXPECT_TRUE(Shows(push, InsideButton(), look.button.face));
  SetFocus(push);
  RECT r;
  GetClientRect(push, &r);
  EXPECT_TRUE(Shows(push, {3, r.bottom / 2}, look.button.focus));
  SetWindowTextW(push, L"Renamed");
  EXPECT_TRUE(Shows(push, InsideButton(), look.button.face));
  EnableWindow(push, FALSE);
  EXPECT_TRUE(Shows(push, InsideButton(), look.button.face));
  EnableWindow(push, TRUE);
}

TEST(SkinKit, ADialogOfAThreadThatIsNotHookedKeepsTheSystemLook) {
  UseSkin("VOZORO");
  UiThread other(false);
  EXPECT_FALSE(SkinIsThreadHooked(other.Id()));
  EXPECT_TRUE(SkinIsThreadHooked(GetCurrentThreadId()));
  HWND dialog = nullptr;
  DialogLog log;
  other.Run([&] { dialog = CreateTestDialog(L"Unhooked", &log); });
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(SkinIsWindowSkinned(dialog));
  EXPECT_TRUE(Shows(dialog, FreeNearTop(dialog, LookOf("VOZORO", "Dialog")), SystemFace()));
  other.Run([&] { DestroyWindow(dialog); });
}

TEST(SkinKit, TheHookBelongsToItsThreadAndEndsWithIt) {
  UseSkin("VOZORO");
  DWORD id = 0;
  {
    UiThread worker(true);
    id = worker.Id();
    EXPECT_TRUE(SkinIsThreadHooked(id));
    HWND dialog = nullptr;
    worker.Run([&] { dialog = CreateTestDialog(L"Worker", nullptr); });
    EXPECT_TRUE(SkinIsWindowSkinned(dialog));
    EXPECT_TRUE(Shows(dialog, FreeNearTop(dialog, LookOf("VOZORO", "Dialog")), LookOf("VOZORO", "Dialog").backTop));
    // The thread ends with its dialog still open: the kit must tolerate it.
  }
  EXPECT_FALSE(SkinIsThreadHooked(id));
  Dialog d;  // the kit still works on the threads that remain
  EXPECT_TRUE(SkinIsWindowSkinned(d.hwnd()));
}

TEST(SkinKit, ALoadReplacesTheSkinForEveryThreadAndRedrawsItsWindows) {
  UseSkin("VOZORO");
  const DialogLook vozoro = LookOf("VOZORO", "Dialog");
  const DialogLook alternate = LookOf("ALTERNATE", "Dialog");
  UiThread worker(true);
  HWND theirs = nullptr;
  worker.Run([&] { theirs = CreateTestDialog(L"Theirs", nullptr); });
  Dialog mine;
  ASSERT_TRUE(Shows(theirs, FreeNearTop(theirs, vozoro), vozoro.backTop));

  ASSERT_TRUE(SkinLoadFromResource(Instance(), "ALTERNATE", "SKINMAGIC"));
  EXPECT_TRUE(Shows(theirs, FreeNearTop(theirs, alternate), alternate.backTop));
  EXPECT_TRUE(Shows(theirs, OnFrame(theirs), alternate.frame));
  HWND theirPush = GetDlgItem(theirs, kIdPush);
  EXPECT_TRUE(Shows(theirPush, InsideButton(), alternate.button.face));
  EXPECT_TRUE(Shows(mine.hwnd(), FreeNearBottom(mine.hwnd(), alternate), alternate.backBottom));

  // The worker loads the program's skin again: the change reaches this thread's dialog.
  BOOL loaded = FALSE;
  worker.Run([&] { loaded = SkinLoadFromResource(Instance(), "VOZORO", "SKINMAGIC"); });
  EXPECT_TRUE(loaded);
  ExpectProgramLook(mine.hwnd(), vozoro);
  worker.Run([&] { DestroyWindow(theirs); });
}

TEST(SkinKit, TheDialogSectionIsOneForTheWholeProcess) {
  UseSkin("ALTERNATE");
  const DialogLook plain = LookOf("ALTERNATE", "Plain");
  Dialog mine;
  UiThread worker(true);
  BOOL set = FALSE;
  worker.Run([&] { set = SkinSetDialogSection("Plain"); });
  EXPECT_TRUE(set);
  EXPECT_STREQ(SkinDialogSectionName(), "Plain");
  EXPECT_TRUE(Shows(mine.hwnd(), FreeNearTop(mine.hwnd(), plain), plain.backTop));
  // "Plain" names no button section: push buttons keep the system look.
  EXPECT_TRUE(Shows(mine.Item(kIdPush), InsideButton(), SystemFace()));
  worker.Run([&] { SkinSetDialogSection("Dialog"); });
  EXPECT_STREQ(SkinDialogSectionName(), "Dialog");
  EXPECT_TRUE(Shows(mine.hwnd(), FreeNearTop(mine.hwnd(), LookOf("ALTERNATE", "Dialog")),
                    LookOf("ALTERNATE", "Dialog").backTop));
}

TEST(SkinKit, AnUnknownSectionLeavesDialogsInTheSystemLookAndUsable) {
  UseSkin("VOZORO");
  Dialog d;
  EXPECT_FALSE(SkinSetDialogSection("NoSuchSection"));
  EXPECT_STREQ(SkinDialogSectionName(), "NoSuchSection");
  EXPECT_TRUE(Shows(d.hwnd(), FreeNearTop(d.hwnd(), DialogLook()), SystemFace()));
  SendMessageW(d.Item(kIdPush), BM_CLICK, 0, 0);
  EXPECT_EQ(d.log.Count(kIdPush, BN_CLICKED), 1);
  EXPECT_TRUE(SkinSetDialogSection("Dialog"));
  ExpectProgramLook(d.hwnd(), LookOf("VOZORO", "Dialog"));
}

TEST(SkinKit, ABadOrMissingSkinIsRefusedAndTheCurrentOneStays) {
  UseSkin("VOZORO");
  Dialog d;
  EXPECT_FALSE(SkinLoadFromResource(Instance(), "BADMAGIC", "SKINMAGIC"));
  EXPECT_FALSE(SkinLoadFromResource(Instance(), "NOSUCHSKIN", "SKINMAGIC"));
  EXPECT_FALSE(SkinLoadFromResource(Instance(), "VOZORO", "NOSUCHTYPE"));
  EXPECT_FALSE(SkinSetDialogSection(nullptr));
  EXPECT_TRUE(SkinIsLoaded());
  EXPECT_STREQ(SkinDialogSectionName(), "Dialog");
  ExpectProgramLook(d.hwnd(), LookOf("VOZORO", "Dialog"));
}

// Finds a top-level dialog by caption from another thread, reads it, then presses a button.
// Finds a top-level dialog by caption from another thread, waits for its lower left
// corner to show the colour expected (or gives up after a while), then presses a button.
struct BoxWatcher {
  std::atomic<bool> found{false}, skinned{false};
  std::atomic<COLORREF> corner{CLR_INVALID};
  std::thread thread;

  void Start(const wchar_t* caption, int button, COLORREF expected) {
    thread = std::thread([this, caption, button, expected] {
      HWND box = nullptr;
      for (int i = 0; i < 1500 && !box; ++i, Sleep(10)) box = FindWindowW(L"#32770", caption);
      if (!box) return;
      found = true;
      skinned = SkinIsWindowSkinned(box);
      for (int i = 0; i < 500 && !Near(corner, expected); ++i, Sleep(10)) {
        RECT r;
        GetClientRect(box, &r);
        corner = ClientPixel(box, 5, r.bottom - 5);
      }
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(box, button)));
    });
  }
  void Join() { thread.join(); }
};

TEST(SkinKit, AMessageBoxOfAHookedThreadIsSkinnedAndCanBeDismissed) {
  UseSkin("VOZORO");
  BoxWatcher watcher;
  watcher.Start(L"Skin test box", IDOK, LookOf("VOZORO", "Dialog").backBottom);
  int answer = MessageBoxW(nullptr, L"A skinned message.", L"Skin test box", MB_OK);
  watcher.Join();
  EXPECT_EQ(answer, IDOK);
  ASSERT_TRUE(watcher.found);
  EXPECT_TRUE(watcher.skinned);
  EXPECT_TRUE(Near(watcher.corner, LookOf("VOZORO", "Dialog").backBottom)) << std::hex << watcher.corner;
}

TEST(SkinKit, AMessageBoxOfAnUnhookedThreadKeepsTheSystemLook) {
  UseSkin("VOZORO");
  BoxWatcher watcher;
  watcher.Start(L"Unskinned box", IDOK, SystemFace());
  int answer = 0;
  std::thread([&] { answer = MessageBoxW(nullptr, L"A plain message.", L"Unskinned box", MB_OK); }).join();
  watcher.Join();
  EXPECT_EQ(answer, IDOK);
  ASSERT_TRUE(watcher.found);
  EXPECT_FALSE(watcher.skinned);
  EXPECT_TRUE(Near(watcher.corner, SystemFace())) << std::hex << watcher.corner;
}

UINT_PTR CALLBACK ChooserHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The chooser as the program opens it: ANSI, Explorer style, with a hook and sizing.
TEST(SkinKit, TheFileChooserOfAHookedThreadIsSkinnedAndStillAnswers) {
  UseSkin("VOZORO");
  BoxWatcher watcher;
  watcher.Start(L"Skin test chooser", IDCANCEL, LookOf("VOZORO", "Dialog").backBottom);
  char file[1024] = "";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof(file);
  ofn.lpstrTitle = "Skin test chooser";
  ofn.lpstrFilter = "All files\0*.*\0";
  ofn.lpfnHook = ChooserHook;
  ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLESIZING;
  BOOL picked = GetOpenFileNameA(&ofn);
  watcher.Join();
  EXPECT_FALSE(picked);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  ASSERT_TRUE(watcher.found);
  EXPECT_TRUE(watcher.skinned);
  EXPECT_TRUE(Near(watcher.corner, LookOf("VOZORO", "Dialog").backBottom)) << std::hex << watcher.corner;
}

TEST(SkinKit, AResizedDialogIsDrawnOverItsNewSize) {
  UseSkin("VOZORO");
  const DialogLook look = LookOf("VOZORO", "Dialog");
  Dialog d;
  ASSERT_TRUE(Shows(d.hwnd(), FreeNearBottom(d.hwnd(), look), look.backBottom));
  RECT r, before;
  GetWindowRect(d.hwnd(), &r);
  GetClientRect(d.hwnd(), &before);
  SetWindowPos(d.hwnd(), nullptr, 0, 0, r.right - r.left + 60, r.bottom - r.top + 80, SWP_NOMOVE | SWP_NOZORDER);
  // Where the bottom edge of the frame was, the gradient now runs on.
  POINT oldEdge = {FreeNearTop(d.hwnd(), look).x, before.bottom - 1};
  EXPECT_TRUE(WaitUntil([&] { return !Near(ClientPixel(d.hwnd(), oldEdge.x, oldEdge.y), look.frame); }));
  EXPECT_TRUE(Shows(d.hwnd(), FreeNearBottom(d.hwnd(), look), look.backBottom));
  EXPECT_TRUE(Shows(d.hwnd(), OnFrame(d.hwnd()), look.frame));
  EXPECT_TRUE(Shows(d.hwnd(), FreeNearTop(d.hwnd(), look), look.backTop));
}

// The kit subclasses with the wide functions: texts outside the ANSI code page survive.
TEST(SkinKit, TextsOfSkinnedWindowsKeepTheirCharacters) {
  UseSkin("VOZORO");
  Dialog d;
  const wchar_t* about = L"\x5173\x4E8E Tarsin";
  SetWindowTextW(d.hwnd(), about);
  SetWindowTextW(d.Item(kIdPush), about);
  wchar_t text[64] = L"";
  GetWindowTextW(d.hwnd(), text, 64);
  EXPECT_EQ(std::wstring(text), about);
  GetWindowTextW(d.Item(kIdPush), text, 64);
  EXPECT_EQ(std::wstring(text), about);
  SetWindowTextA(d.Item(kIdPush), "Mult-Input...");
  char ansi[64] = "";
  GetWindowTextA(d.Item(kIdPush), ansi, 64);
  EXPECT_STREQ(ansi, "Mult-Input...");
}

// The program never shuts the kit down, and a batch worker is a new thread each time:
// the kit lets go of a thread's hook and handle when the thread ends, looked up again
// or not.
TEST(SkinKit, HundredsOfHookedThreadsThatEndLeaveNoHandleBehind) {
  const auto hookThreads = [](int count) {
    for (int i = 0; i < count; ++i) {
      DWORD id = 0;
      std::thread([&id] {
        id = GetCurrentThreadId();
        SkinInitThread(GetModuleHandleA(nullptr));
      }).join();
      ASSERT_NE(id, 0u);
    }
  };
  hookThreads(5);
  const DWORD before = OpenHandleCount();
  ASSERT_NE(before, 0u);
  hookThreads(300);
  const DWORD after = OpenHandleCount();
  EXPECT_LE(after, before + 10) << before << " handles before 300 hooked threads, " << after << " after";
}

}  // namespace
