#pragma once
// What a UTF-8 path names and what a folder holds, through the wide calls on the
// extended path (GetFileAttributesExW, FindFirstFileW): WideFiles' Look and ListFolder.
#include <string>
#include <vector>

#include "core/FileApi.h"

namespace romtrim {

// Only a missing file, folder on the way or a name the system cannot hold is nothing
// there.
Answer LookAtWidePath(const std::string& path, PathFacts& facts, SystemError& error);
// The folder's entries but "." and "..", in the order the system gives them (names in
// UTF-8; a reparse point is a link, and so is a file whose name NameLeadsElsewhere); an
// empty root is no failure.
SystemError ListWideFolder(const std::string& folder, std::vector<FolderEntry>& entries);

}  // namespace romtrim
