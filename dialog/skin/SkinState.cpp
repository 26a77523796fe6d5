#include "skin/SkinState.h"

#include <map>
#include <set>
#include <string>

namespace {

struct HookedThread {
  HHOOK hook;
  HANDLE thread;  // owned; signalled when the thread ends
};

struct ProcessState {
  ProcessState() { InitializeCriticalSection(&lock); }
  // The kit is never shut down: the state lives until the process ends.
  CRITICAL_SECTION lock;
  std::shared_ptr<const Skin> skin;
  const void* source = nullptr;  // the resource bytes the skin was parsed from
  DWORD sourceSize = 0;
  std::set<std::string> names{""};  // every section name ever set, so pointers stay valid
  const std::string* section = &*names.begin();
  std::shared_ptr<const DialogLook> look;
  unsigned version = 0;
  std::map<DWORD, HookedThread> threads;
};

ProcessState& State() {
  static ProcessState* state = new ProcessState;  // never destroyed: hooks may outlive exit
  return *state;
}

void Reresolve(ProcessState& s) {
  std::shared_ptr<DialogLook> look = std::make_shared<DialogLook>();
  if (s.skin && ResolveDialogLook(*s.skin, *s.section, *look))
    s.look = look;
  else
    s.look.reset();
  ++s.version;
}

// A thread whose handle could not be opened is taken as still running.
bool Ended(HANDLE thread) { return thread && WaitForSingleObject(thread, 0) != WAIT_TIMEOUT; }

}  // namespace

SkinLock::SkinLock() { EnterCriticalSection(&State().lock); }
SkinLock::~SkinLock() { LeaveCriticalSection(&State().lock); }

std::shared_ptr<const DialogLook> SkinCurrentLook(unsigned* version) {
  SkinLock lock;
  if (version) *version = State().version;
  return State().look;
}

void SkinStateReplace(Skin&& skin, const void* source, DWORD sourceSize) {
  std::shared_ptr<const Skin> fresh = std::make_shared<const Skin>(std::move(skin));
  SkinLock lock;
  State().skin = fresh;
  State().source = source;
  State().sourceSize = sourceSize;
  Reresolve(State());
}

bool SkinStateIsFrom(const void* source, DWORD sourceSize) {
  SkinLock lock;
  return State().skin && State().source == source && State().sourceSize == sourceSize;
}

bool SkinStateSetSection(const char* section) {
  SkinLock lock;
  ProcessState& s = State();
  const std::string* named = &*s.names.insert(section ? section : "").first;
  if (named == s.section) return false;
  s.section = named;
  Reresolve(s);
  return true;
}

bool SkinStateHasSkin() {
  SkinLock lock;
  return State().skin != nullptr;
}

const char* SkinStateSectionName() {
  SkinLock lock;
  return State().section->c_str();
}

bool SkinThreadHooked(DWORD threadId) {
  SkinLock lock;
  std::map<DWORD, HookedThread>& threads = State().threads;
  auto it = threads.find(threadId);
  if (it == threads.end()) return false;
  if (!Ended(it->second.thread)) return true;
  // Gone without being forgotten (ended by TerminateThread); its hook went with it.
  if (it->second.thread) CloseHandle(it->second.thread);
  threads.erase(it);
  return false;
}

void SkinAddHookedThread(DWORD threadId, HHOOK hook, HANDLE thread) {
  SkinLock lock;
  State().threads[threadId] = HookedThread{hook, thread};
}

void SkinForgetThread(DWORD threadId) {
  SkinLock lock;
  std::map<DWORD, HookedThread>& threads = State().threads;
  auto it = threads.find(threadId);
  if (it == threads.end()) return;
  UnhookWindowsHookEx(it->second.hook);
  if (it->second.thread) CloseHandle(it->second.thread);
  threads.erase(it);
}
