#pragma once
// What the Windows back end does with names and with a stale working file, on
// full UTF-16 paths.
#include <string>

#include "core/FileApi.h"

namespace romtrim {

// The text in the file system's upper case (the system's upcase table, as NTFS and
// CompareStringOrdinal with ignore case use it): two names are one file's exactly
// when their upcased forms are equal.
std::wstring UpcasedName(const std::wstring& name);
bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b);

// Removes the stale working file at path only when it is provably a plain file of
// ours: no folder or reparse point, one name, its owner the current user, held by no
// other program, and its handle resolving to this very name (a Unix symbolic link
// under Wine shows no reparse point, yet resolves to its target). The file removed is
// the handle that was checked. A missing file is no failure; anything else there is
// NotOurs; another trim's file fails with the system's sharing violation.
SystemError RemoveStaleWorking(const std::wstring& path);

// The identity of the open file: its volume's serial and its index on that volume, as
// GetFileInformationByHandle tells them, the serial asked once per folder and second
// (FolderVolumeSerial). 0 with it, or the system's error.
unsigned long IdentityOfHandle(void* handle, FileIdentity& identity);

// The resolved name of a folder (extended path) with its closing separator, for
// NameLeadsElsewhere on each of its names; false where it tells none.
bool ResolvedFolderName(const std::wstring& folder, std::wstring& resolved);
// The name at path, in the folder whose resolved name is resolvedFolder, that shows no
// reparse point is a link all the same where its handle resolves to another name (a
// Unix symbolic link, which Wine lists and opens as a plain file; it lists no dangling
// one). A name that cannot be opened for its attributes is not told a link.
bool NameLeadsElsewhere(const std::wstring& path, const std::wstring& resolvedFolder);
// The name at path is a reparse point or NameLeadsElsewhere (its folder resolved here).
bool NameIsLink(const std::wstring& path);

// The open file is the file at path itself (no link followed): Yes, No, or
// CouldNotTell with error.
Answer IsFileAt(void* handle, const std::wstring& path, SystemError& error);

// Moves the file at from itself to to, never through a link: the name must be a
// plain file that resolves to itself (a Unix link under Wine is refused, NotOurs, where
// a move by name would move its target), and the file checked is the one moved
// (renamed through its handle). Unless replaceExisting, a file at to stays: Exists.
SystemError MoveItself(const std::wstring& from, const std::wstring& to, bool replaceExisting);
// MoveItself of our own open file (ours, made at from), then whether what was moved is
// ours (IsFileAt to), told in moved, answered from the handle that moved it: the same
// index, and our file in the folder it was moved into.
SystemError MoveOursItself(const std::wstring& from, const std::wstring& to, bool replaceExisting, void* ours,
                           Answer& moved, SystemError& checked);

}  // namespace romtrim
