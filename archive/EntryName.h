#pragma once
// An archive entry's name is never taken as a path: only its last component is used
// (after the last / or \), and only when it is a plain file name on every system. The
// folder an archive's entries go to with -r -o, named after the archive, is held to
// the same rule.
#include <string>

// The text every entry whose name cannot be used fails with.
extern const char* const ENTRY_NAME_UNUSABLE;
// The text every entry of an archive whose name cannot name its folder fails with.
extern const char* const ARCHIVE_NAME_UNUSABLE;

// Whether name is one plain name on every system: not empty, "." or "..", no separator,
// no drive or stream (any ':'), no control character or another character Windows
// refuses in a name, not a device name of Windows (CON.nds), and no trailing dot or
// space (Windows drops them: "a." would be "a").
bool IsUsableName(const std::string& name);
// The entry's last component in file; false when it is no usable name.
bool EntryFileName(const std::string& entryName, std::string& file);
// An entry that names a folder (it ends in a separator): passed over, as folders are.
bool IsFolderEntryName(const std::string& entryName);
