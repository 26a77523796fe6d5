#pragma once
// One existing file whatever path reaches it (hard links, symbolic links, other
// spellings), and the normalised spelling of a path that may not exist yet: the keys
// by which a run tells that two inputs, or two outputs, are one file.
#include <string>

// The file's identity (device and file number) as text; false when it does not exist
// or the system tells none.
bool FileIdentityOf(const std::string& path, std::string& identity);

// The absolute path with its existing folders' links resolved and "." and ".."
// gone; letters folded on Windows, whose file names ignore case.
std::string NormalisedPath(const std::string& path);
