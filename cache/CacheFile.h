#pragma once
// The digest cache's file as a file: known as ours before anything of it is written,
// made whole at a name of its own and moved into place, and set aside when damaged.
// A file that is not ours is never opened by SQLite, changed, moved or used.
#include <cstdint>
#include <string>

#include "core/FileApi.h"

// "RTdc" in the SQLite header's application id: what says a file is a romtrim cache.
const int32_t CACHE_APPLICATION_ID = 0x52546463;
// The layout this program reads and writes. One of another is made anew (older) or
// left alone (newer: a later romtrim's).
const int CACHE_SCHEMA_VERSION = 2;
// The tables of that layout (no transaction of their own).
extern const char* const CACHE_SCHEMA;

enum class CacheOwner {
  Missing,  // nothing at the name
  Ours,     // our application id, or an earlier romtrim's cache where allowed
  NotOurs,  // anything else: another's SQLite file, another file, a folder, a FIFO
};

// What is at path, read from its first bytes alone (SQLite's header) through the file
// interface, no link's target changed. earlier: an SQLite file with no application id
// and the first layout's version, which romtrim made before it set one, counts as ours
// (at the default place alone, a folder of romtrim's own). NotOurs with error failed
// where the system would not tell or the file could not be read (its reason).
CacheOwner LookAtCacheFile(const std::string& path, bool earlier, romtrim::SystemError& error);

// Makes an empty cache of the layout, in the write-ahead log mode, at a name of its
// own beside path, and moves it to path unless something is there by then (another
// run made it: no failure). Else Other with SQLite's code and text, or the system's.
romtrim::SystemError MakeCacheFile(const std::string& path);

// Moves a damaged cache of ours to PATH.damaged, through the checks of a whole file's
// output (CheckWholeFile): the name moved, nothing at PATH.damaged replaced, a link
// there neither replaced nor followed; its log and index removed. Exists for what is in
// the way, else the system's failure.
romtrim::SystemError SetAsideCacheFile(const std::string& path);

// The text to add to the cache's reason: " (set aside as PATH.damaged)" or why it could
// not be, as SetAsideCacheFile answered.
std::string DescribeSetAside(const std::string& path, const romtrim::SystemError& error);
