// The kit before any skin is loaded: a process of its own, so the state is fresh.
#include <gtest/gtest.h>

#include "SkinProbe.h"
#include "SkinTestWindows.h"
#include "skin/SkinKit.h"
#include "skin/SkinWindows.h"

namespace {

TEST(SkinKitWithoutSkin, DialogsKeepTheSystemLookAndWorkUntilASkinLoads) {
  EXPECT_FALSE(SkinIsLoaded());
  EXPECT_STREQ(SkinDialogSectionName(), "");
  EXPECT_FALSE(SkinIsThreadHooked(GetCurrentThreadId()));

  // Not even initialised: the system look, working controls.
  DialogLog plainLog;
  HWND plain = CreateTestDialog(L"Plain", &plainLog);
  EXPECT_FALSE(SkinIsWindowSkinned(plain));
  SendMessageW(GetDlgItem(plain, kIdPush), BM_CLICK, 0, 0);
  EXPECT_EQ(plainLog.Count(kIdPush, BN_CLICKED), 1);

  // Hooked, but the only skin offered is malformed: refused, nothing loaded.
  HINSTANCE instance = GetModuleHandleW(nullptr);
  EXPECT_TRUE(SkinInitThread(instance));
  EXPECT_FALSE(SkinLoadFromResource(instance, "BADMAGIC", "SKINMAGIC"));
  EXPECT_FALSE(SkinSetDialogSection("Dialog"));
  EXPECT_FALSE(SkinIsLoaded());
  DialogLog log;
  HWND hooked = CreateTestDialog(L"Hooked", &log);
  EXPECT_TRUE(SkinIsWindowSkinned(hooked));
  const DialogLook look = LookOf("VOZORO", "Dialog");
  EXPECT_TRUE(Shows(hooked, FreeNearTop(hooked, look), GetSysColor(COLOR_BTNFACE)));
  SendMessageW(GetDlgItem(hooked, kIdPush), BM_CLICK, 0, 0);
  EXPECT_EQ(log.Count(kIdPush, BN_CLICKED), 1);

  // The good skin arrives: the hooked dialog takes the look, the other one does not.
  EXPECT_TRUE(SkinLoadFromResource(instance, "VOZORO", "SKINMAGIC"));
  EXPECT_TRUE(Shows(hooked, FreeNearTop(hooked, look), look.backTop));
  EXPECT_TRUE(Shows(plain, FreeNearTop(plain, look), GetSysColor(COLOR_BTNFACE)));
  DestroyWindow(hooked);
  DestroyWindow(plain);
}

}  // namespace
