/*
 * Fills one table of libarchive function pointers and hands out its address, or null and a reason.
 * The header's list of calls is expanded with a different macro in each build: one takes the
 * linked function's address, the other looks the name up in the shared library. Threads that call
 * together wait for a single load.
 */
#include "archive/ArchiveLibrary.h"

#include <mutex>

#ifndef ROMTRIM_ARCHIVE_LINKED
#include <dlfcn.h>
#endif

namespace {

#ifndef ROMTRIM_ARCHIVE_LINKED
// The name the library's major version is installed under (Debian's libarchive13).
static_assert(ARCHIVE_VERSION_NUMBER >= 3000000 && ARCHIVE_VERSION_NUMBER < 4000000,
              "libarchive 3 is libarchive.so.13");
const char* const kLibrary = "libarchive.so.13";
#endif

struct Loaded {
  ArchiveCalls calls;
  bool ok = false;
  std::string reason;
};

void Load(Loaded& loaded) {
#ifdef ROMTRIM_ARCHIVE_LINKED
#define ROMTRIM_ARCHIVE_TAKEN(name) loaded.calls.name = &::name;
  ROMTRIM_ARCHIVE_CALLS(ROMTRIM_ARCHIVE_TAKEN)
#undef ROMTRIM_ARCHIVE_TAKEN
  loaded.ok = true;
#else
  // Kept for the process: the reader's callbacks live in it while any archive is open.
  void* const library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    loaded.reason = why ? why : std::string(kLibrary) + " could not be loaded";
    return;
  }
// A missing name leaves Load with the table partly filled; ok is still false, so ArchiveLibrary
// does not hand it out.
#define ROMTRIM_ARCHIVE_FOUND(name)                                                         \
  loaded.calls.name = reinterpret_cast<decltype(loaded.calls.name)>(dlsym(library, #name)); \
  if (!loaded.calls.name) {                                                                 \
    loaded.reason = std::string(kLibrary) + " has no " #name;                               \
    return;                                                                                 \
  }
  ROMTRIM_ARCHIVE_CALLS(ROMTRIM_ARCHIVE_FOUND)
#undef ROMTRIM_ARCHIVE_FOUND
  loaded.ok = true;
#endif
}

}  // namespace

const ArchiveCalls* ArchiveLibrary(std::string& reason) {
  static Loaded loaded;
  static std::once_flag once;
  // A failed load also returns normally and so uses up the flag: it is not tried again, and later
  // calls get the same reason.
  std::call_once(once, [] { Load(loaded); });
  if (!loaded.ok) reason = loaded.reason;
  return loaded.ok ? &loaded.calls : nullptr;
}
