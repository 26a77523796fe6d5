#include "skin/SkinKit.h"

#include "skin/SkinFormat.h"
#include "skin/SkinState.h"
#include "skin/SkinWindows.h"

namespace {

// One per hooked thread: when the thread ends (the run-time destroys its thread_local
// objects on every thread, however it was started), the kit lets go of the thread's
// hook and handle. Nothing else would: an open handle keeps the thread's id from coming
// back. The destructor reads nothing of its own object: under mingw-w64 the storage of
// a thread_local is freed before its destructor runs, so a member would be garbage.
// It runs on the ending thread itself, which names the thread.
struct ThreadRelease {
  ~ThreadRelease() { SkinForgetThread(GetCurrentThreadId()); }
  void Arm() {}  // the first use on a thread makes the object, and so its destructor
};

thread_local ThreadRelease t_release;

}  // namespace

BOOL SkinInitThread(HINSTANCE) {
  DWORD thread = GetCurrentThreadId();
  if (SkinThreadHooked(thread)) return TRUE;
  // Hooks this thread only.
  HHOOK hook = SetWindowsHookExA(WH_CBT, SkinCbtProc, nullptr, thread);
  if (!hook) return FALSE;
  SkinAddHookedThread(thread, hook, OpenThread(SYNCHRONIZE, FALSE, thread));
  t_release.Arm();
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
