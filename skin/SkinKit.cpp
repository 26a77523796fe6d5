#include "skin/SkinKit.h"

#include "skin/SkinFormat.h"
#include "skin/SkinState.h"
#include "skin/SkinWindows.h"

BOOL SkinInitThread(HINSTANCE) {
  DWORD thread = GetCurrentThreadId();
  if (SkinThreadHooked(thread)) return TRUE;
  // Hooks this thread only; the hook goes when the thread ends.
  HHOOK hook = SetWindowsHookExA(WH_CBT, SkinCbtProc, nullptr, thread);
  if (!hook) return FALSE;
  SkinAddHookedThread(thread, hook, OpenThread(SYNCHRONIZE, FALSE, thread));
  return TRUE;
}

BOOL SkinLoadFromResource(HMODULE module, LPCSTR name, LPCSTR type) {
  HRSRC found = FindResourceA(module, name, type);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return FALSE;
  const DWORD size = SizeofResource(module, found);
  // Every batch worker loads the program's skin again: the same bytes need no parse,
  // and the windows already show them.
  if (SkinStateIsFrom(data, size)) return TRUE;
  Skin skin;
  if (ParseSkin(data, size, skin) != SkinParseResult::Ok) return FALSE;
  SkinStateReplace(std::move(skin), data, size);
  SkinRedrawSkinnedWindows();
  return TRUE;
}

BOOL SkinSetDialogSection(LPCSTR section) {
  if (!section) return FALSE;
  if (SkinStateSetSection(section)) SkinRedrawSkinnedWindows();
  // The name holds even when the current skin lacks it: a later skin may have it.
  return SkinCurrentLook() != nullptr;
}

bool SkinIsThreadHooked(DWORD threadId) { return SkinThreadHooked(threadId); }

bool SkinIsLoaded() { return SkinStateHasSkin(); }

const char* SkinDialogSectionName() { return SkinStateSectionName(); }
