#pragma once
// An archive entry's name is never taken as a path: only its last component is used
// (after the last / or \), and only when it is a plain file name on every system.
#include <string>

// The text every entry whose name cannot be used fails with.
extern const char* const ENTRY_NAME_UNUSABLE;

// The entry's last component in file; false when there is none that may reach the
// file system: empty, "." or "..", a drive or stream (any ':'), a control character or
// another character Windows refuses in a name, or a device name of Windows (CON.nds).
bool EntryFileName(const std::string& entryName, std::string& file);
// An entry that names a folder (it ends in a separator): passed over, as folders are.
bool IsFolderEntryName(const std::string& entryName);
