#pragma once
// Symbolic links as the system itself makes them: natively by symlink(), under Wine by
// the host's own ln (a Unix link, which Wine shows as a plain file). Removed the same
// way: Wine's own delete of such a link removes its target.
#include <string>

// Under Wine or natively on POSIX: false on Windows itself, which the tests skip.
bool CanMakeHostLinks();
// A link at link to target (a path as the tests hold it); false when not made.
bool MakeHostLink(const std::string& target, const std::string& link);
// Removes the link itself, never its target.
bool RemoveHostLink(const std::string& link);
// Renames name in folder to newName (UTF-8) by the host itself, whose names tell case:
// A.NDS beside a.nds, a second file that Wine's own calls would take for the first.
bool RenameOnHost(const std::string& folder, const std::string& name, const std::string& newName);
