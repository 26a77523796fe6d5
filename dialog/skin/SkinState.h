#pragma once
// What the kit holds for the whole process: the skin, the dialog section name and the
// look they resolve to, and which threads are hooked. Every access takes one lock.
#include <windows.h>

#include <memory>

#include "skin/SkinFormat.h"
#include "skin/SkinLook.h"

// Holds the kit's lock for its scope.
class SkinLock {
 public:
  SkinLock();
  ~SkinLock();
  SkinLock(const SkinLock&) = delete;
  SkinLock& operator=(const SkinLock&) = delete;
};

// The look dialogs are drawn with now; null when no skin or no such section.
// version changes with every load and every section change.
std::shared_ptr<const DialogLook> SkinCurrentLook(unsigned* version = nullptr);

// source and sourceSize: the resource bytes the skin was parsed from.
void SkinStateReplace(Skin&& skin, const void* source, DWORD sourceSize);
// True when the current skin was parsed from these very bytes: loading them again
// would change nothing.
bool SkinStateIsFrom(const void* source, DWORD sourceSize);
// False when section is the current one already (nothing changed).
bool SkinStateSetSection(const char* section);
bool SkinStateHasSkin();
// A pointer that stays valid for the life of the process.
const char* SkinStateSectionName();

// Hooked threads. A thread that has ended counts as not hooked: its id may come back.
bool SkinThreadHooked(DWORD threadId);
void SkinAddHookedThread(DWORD threadId, HHOOK hook, HANDLE thread);
// Unhooks the thread and closes its handle; nothing when it is not hooked.
void SkinForgetThread(DWORD threadId);
